// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QSize>
#include <QWidget>

// A picture without border on a transparent background that reacts to a click.
class ClickableImage final : public QWidget {
    Q_OBJECT
public:
    // `resource` is a PNG; its @2x sibling serves high-DPI screens.
    explicit ClickableImage(const QString &resource, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QIcon m_picture;
    QSize m_naturalSize;
};
