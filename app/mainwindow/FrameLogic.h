#pragma once
// The frame's decisions that need no window: which dragged files the main
// window takes, which of them a drop opens, and which web addresses leave
// the program for the system browser.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace modUtility {

// Drag-over: the first file of the list alone decides.  Refused while a
// report window is active, without a file list, for a folder, a file that
// cannot be read, or one whose extension names no document kind.
bool DragAccepted(bool reportActive, bool hasFileList, const QList<QUrl>& urls);

// Drop: the files to open in order (none while a report window is active;
// the first alone in the SDI style).
QStringList FilesToDrop(bool reportActive, bool sdi, const QList<QUrl>& urls);

// True for an http or https address with a host: the only kind handed to
// the system browser.
bool IsWebAddress(const QString& address);

// The assistant pane's width for a main window of this outer width, both in
// twips: 4500 from 10440 on, the width less 5925 below (never negative).
int AssistantPaneWidth(int mainWidthTwips);

// The maker's web address: setting "Support"/"Web Address".
QString WebAddress();

} // namespace modUtility
