#pragma once
// The transducer factor editor: the limit line editor without Shift Level,
// for points of frequency and correction factor.
// frmTransFactor serves the SDI and TMDI styles, frmTransFactorMDI the MDI style.
#include "PointTableWindow.h"

class frmTransFactor : public tables::PointTableWindow {
public:
    explicit frmTransFactor(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmTransFactor(main, false, QStringLiteral("frmTransFactor"), parent)
    {
    }

    cvdata::CvPtr<cvdata::ICvTransducerFactor> Document() const
    {
        return std::dynamic_pointer_cast<cvdata::ICvTransducerFactor>(Data());
    }

protected:
    frmTransFactor(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent);
};

class frmTransFactorMDI : public frmTransFactor {
public:
    explicit frmTransFactorMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmTransFactor(main, true, QStringLiteral("frmTransFactorMDI"), parent)
    {
    }
};
