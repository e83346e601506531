#pragma once

#include <QWidget>

class QSvgRenderer;

// A picture without border on a transparent background that reacts to a click.
class ClickableImage final : public QWidget {
    Q_OBJECT
public:
    explicit ClickableImage(const QString &resource, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSvgRenderer *m_renderer;
};
