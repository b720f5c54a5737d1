#include "frmSplash.h"

#include "clsApp.h"
#include "modLanguage.h"
#include "modStartup.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The logo: a stylised receiver trace above a limit line.
QPixmap logo(int w, int h)
{
    QPixmap pm(w, h);
    // A new pixmap has undefined content, and the rounded rectangle below does not cover the
    // corners.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    bg.setColorAt(1, QColor(0x0b, 0x25, 0x45));
    p.setBrush(bg);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, w, h), 8, 8);
    p.setPen(QPen(QColor(0xe5, 0x39, 0x35), 2));
    p.drawLine(QPointF(6, h * 0.35), QPointF(w * 0.5, h * 0.35));
    p.drawLine(QPointF(w * 0.5, h * 0.35), QPointF(w * 0.5, h * 0.45));
    p.drawLine(QPointF(w * 0.5, h * 0.45), QPointF(w - 6, h * 0.45));
    QPainterPath trace;
    trace.moveTo(6, h * 0.8);
    for (int x = 6; x < w - 6; x += 2) {
        // t runs across the width from 0 to 1, and y grows downwards, so each subtracted bell
        // curve is a peak. For h = 120 the base lies at 0.78 * 120 = 93.6; the peak at t = 0.3
        // reaches about 0.53 * 120 = 63.6 and the one at t = 0.7 about 72, each give or take 3.6
        // for the sine ripple. Both stay below the limit line, which is at 42 on the left and 54
        // on the right.
        const double t = double(x) / w;
        const double y = h * (0.78 - 0.25 * std::exp(-std::pow((t - 0.3) * 12, 2)) - 0.18 * std::exp(-std::pow((t - 0.7) * 18, 2))
                              - 0.03 * std::sin(x * 0.9));
        trace.lineTo(x, y);
    }
    p.setPen(QPen(QColor(0xff, 0xd5, 0x4f), 2));
    // Without this the background gradient would still be the brush and would fill the area
    // enclosed by the trace.
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    return pm;
}

// A band of spectrum colours under the texts.
QPixmap band(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    g.setColorAt(0.5, QColor(0x2e, 0x7d, 0x32));
    g.setColorAt(1, QColor(0xf9, 0xa8, 0x25));
    p.fillRect(pm.rect(), g);
    return pm;
}

} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logo(120, 120));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(band(460, 8));
    // The margins leave 500 - 24 - 24 = 452 pixels for the two columns, so the 460 pixel band has
    // to be scaled to fit.
    Image2->setScaledContents(true);

    lblCompanyProduct = new QLabel(QStringLiteral("Corvana"), this);
    lblCompanyProduct->setObjectName(QStringLiteral("lblCompanyProduct"));
    QFont big = lblCompanyProduct->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    lblCompanyProduct->setFont(big);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblDescription = new QLabel(QStringLiteral("EMI Measurement Software for Microsoft Windows"), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    QFont desc = lblDescription->font();
    desc.setPointSizeF(desc.pointSizeF() * 1.2);
    lblDescription->setFont(desc);
    for (QLabel* l : {lblVersion, lblCopyright, lblDescription})
        l->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblCompanyProduct);
    texts->addWidget(lblDescription);
    texts->addStretch(1);
    texts->addWidget(lblVersion);
    texts->addWidget(lblCopyright);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 16);
    grid->setHorizontalSpacing(20);
    grid->addWidget(Image1, 0, 0, Qt::AlignTop);
    grid->addLayout(texts, 0, 1);
    grid->addWidget(Image2, 1, 0, 1, 2);
    setFixedSize(500, 230);
}

// Qt sends a resize event when the widget is first shown, so the texts are filled without a call
// from outside, and again on later size changes.
void frmSplash::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FillTexts();
}

void frmSplash::FillTexts()
{
    // processEvents below can deliver another resize event, which leads back here while the first
    // call is still running; the nested call returns at once.
    if (m_filling)
        return;
    m_filling = true;
    clsApp& app = modUtility::GetApp();
    QCoreApplication::processEvents();
    // Can the label show the copyright sign?  (Qt hands back what it was
    // given, so ask the label's font as well.)
    const QChar sign(169);
    lblCopyright->setText(QString(sign));
    const bool shows = lblCopyright->text() == QString(sign) && QFontMetrics(lblCopyright->font()).inFont(sign);
    // Has to be set before LegalCopyright is read further down, so that the flag already matches
    // this label's font. It also overwrites the sign that was put into the label for the test.
    app.setReplaceCopyrightSymbol(!shows);
    lblVersion->setText(modUtility::LoadResText(12436, app.Version(), false));
    lblCompanyProduct->setText(app.title());
    lblCopyright->setText(app.LegalCopyright());
    lblDescription->setText(app.FileDescription());
    m_filling = false;
}

void frmSplash::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    close();
}

// Qt reports modifier keys as key presses too, so Shift alone is enough to close the window when
// it has the focus.
void frmSplash::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    close();
}
