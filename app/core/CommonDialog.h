#pragma once
// The file dialog helper a window keeps as a child object: it remembers the
// folder the window's file dialogs open in.  Loading the window's texts sets
// it to the data folder.
#include <QObject>
#include <QString>

class CommonDialog : public QObject {
public:
    explicit CommonDialog(QObject* parent = nullptr) : QObject(parent) {}

    QString InitDir;
};
