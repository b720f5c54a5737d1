#pragma once
// The limit line editor: a title, a level unit, an interpolation mode and
// points of frequency and limit level; Edit > Shift Level moves every level.
// frmLimitLine serves the SDI and TMDI styles, frmLimitLineMDI the MDI style.
#include "PointTableWindow.h"

class frmLimitLine : public tables::PointTableWindow {
public:
    explicit frmLimitLine(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmLimitLine(main, false, QStringLiteral("frmLimitLine"), parent)
    {
    }

    cvdata::CvPtr<cvdata::ICvLimitLine> Document() const
    {
        return std::dynamic_pointer_cast<cvdata::ICvLimitLine>(Data());
    }

protected:
    frmLimitLine(docwindow::IMainWindow& main, bool mdiChild, const QString& formName, QWidget* parent);
};

class frmLimitLineMDI : public frmLimitLine {
public:
    explicit frmLimitLineMDI(docwindow::IMainWindow& main, QWidget* parent = nullptr)
        : frmLimitLine(main, true, QStringLiteral("frmLimitLineMDI"), parent)
    {
    }
};
