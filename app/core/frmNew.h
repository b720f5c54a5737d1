#pragma once
// The modal dialog in which the user picks a kind of document from a list
// of icons: File > New, and with another caption File > Open.  The caller
// sets the filters, fills it with Update, preselects a kind, shows it
// modally and reads SelectedItem (0 after Cancel).
#include "modDocTypes.h"

#include <QDialog>
#include <QIcon>
#include <QString>

#include <vector>

class QListWidget;
class QPushButton;

class frmNew : public QDialog {
public:
    explicit frmNew(QWidget* parent = nullptr);

    // The kind stored by OK (the selected item's kind) or by Cancel (0).
    modUtility::DocType SelectedItem() const { return m_selectedItem; }
    // Highlights the item of that kind without storing it; a kind that is
    // not in the list selects nothing.
    void setSelectedItem(int32_t kind);
    bool IncludeReport() const { return m_includeReport; }
    void setIncludeReport(bool on) { m_includeReport = on; }
    // Whether the list offers the measurement kind.
    bool IncludeMeasurement() const { return m_includeMeasurement; }
    void setIncludeMeasurement(bool on) { m_includeMeasurement = on; }
    // Fills the list: measurement (when included) to transducer set.
    void Update();

    // The image list: key = the kind's extension, tag = text id of its name.
    struct Image {
        QString key;
        QString tag;
        QIcon icon;
    };
    const std::vector<Image>& ilsNew() const { return m_images; }

    QListWidget* lvwNew = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lvwNew_ItemClick() { m_itemClicked = true; }
    void lvwNew_Click();

    std::vector<Image> m_images;
    modUtility::DocType m_selectedItem = modUtility::dtNone;
    bool m_includeReport = false;
    bool m_includeMeasurement = false;
    bool m_itemClicked = false;
};

namespace modUtility {
// The 32 x 32 icon of a document kind by its extension ("rtf", "dat", "set",
// "pkl", "lim", "tdf", "tds", "rtt"); drawn by the program itself.
QPixmap DocTypeIcon(const QString& extension, qreal devicePixelRatio = 1.0);
} // namespace modUtility
