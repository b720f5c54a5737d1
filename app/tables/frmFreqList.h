#pragma once
// The frequency list editor: points of frequency and detector code.
// frmFreqList serves the SDI and TMDI styles, frmFreqListMDI the MDI style.
#include "PointTableWindow.h"

class frmFreqList : public tables::PointTableWindow {
public:
    explicit frmFreqList(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmFreqList(main, false, QStringLiteral("frmFreqList"), parent)
    {
    }

    cvdata::CvPtr<cvdata::ICvFrequencyList> Document() const
    {
        return std::dynamic_pointer_cast<cvdata::ICvFrequencyList>(Data());
    }

protected:
    frmFreqList(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent);
};

class frmFreqListMDI : public frmFreqList {
public:
    explicit frmFreqListMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmFreqList(main, true, QStringLiteral("frmFreqListMDI"), parent)
    {
    }
};
