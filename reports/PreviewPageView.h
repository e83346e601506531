// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageModel.h"

#include <QWidget>

#include <memory>

// Shows one page at a zoom, on a grey desk with a margin around the paper.
class PreviewPageView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int Desk = 12; // pixels of desk around the paper

    explicit PreviewPageView(QWidget *parent = nullptr);

    void setPage(std::shared_ptr<const PageModel> page, int highlight = -1);
    const PageModel *page() const { return m_page.get(); }
    int highlight() const { return m_highlight; }

    void setPixelsPerMm(double pixelsPerMm);
    double pixelsPerMm() const { return m_pixelsPerMm; }
    QSize paperPixels() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const PageModel> m_page;
    int m_highlight = -1;
    double m_pixelsPerMm = 96 / 25.4;
};
