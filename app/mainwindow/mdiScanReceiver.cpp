// The receiver object and the status bar.
#include "mdiScan.h"

#include <CvFactory.h>
#include <UserServices.h>
#include <clsApp.h>
#include <modDataErrors.h>
#include <modLanguage.h>
#include <modStartup.h>

#include <QLabel>

// Creates the receiver on first use and reports its state in the status bar. UpdateReceiverStatus
// either switches the overload picture or briefly connects to the device, then passes four panel
// texts to flashStatus, where texts[0] belongs to panel 1. The caller's text is both input command
// and error output.
cvdata::CvPtr<cvdata::ICvReceiver> mdiScan::Receiver()
{
    if (!m_receiver)
        m_receiver = makeReceiver ? makeReceiver() : cvdata::NewReceiver();
    return m_receiver;
}

bool mdiScan::UpdateReceiverStatus(QString& text)
{
    clsApp& app = modUtility::GetApp();
    app.setDuplicateAmpersands(false);
    QStringList panels{app.ProductName() + QStringLiteral("  ") + app.Version(), QString(), QString(), QString()};

    // Overload messages end here with false, without touching the device, so false alone does not
    // mean unreachable.
    if (text == QLatin1String("OVL_ON")) {
        text.clear();
        setStatusPanelPicture(2, true);
        for (int i = 0; i < 3; ++i)
            corvana::Beep();
        return false;
    }
    if (text == QLatin1String("OVL_OFF")) {
        text.clear();
        setStatusPanelPicture(2, false);
        return false;
    }

    bool result = false;
    auto receiver = Receiver();
    auto device = receiver->Device();
    if (device) {
        device->setConnected(true);
        // Connecting can fail without an exception, so the state is read back.
        if (device->Connected()) {
            const QStringList identity = modUtility::SplitIdentity(device->Identity());
            panels[2] = identity[0];
            panels[1] = identity[1];
            panels[3] = modUtility::LoadResText(12720, {}, false);
            // The connection served only to read the identity and is dropped again.
            device->setConnected(false);
            result = true;
            modUtility::WriteReceiverSettings(*receiver);
        } else {
            panels[2] = QStringLiteral("( ") + receiver->Family() + QLatin1Char('-') + receiver->Model()
                        + QStringLiteral(" ) ");
            panels[3] = modUtility::LoadResText(12721, {}, false);
            auto errors = device->Errors();
            // Without a device or errors, text stays as passed in; Startup then shows a general
            // message if it is empty.
            if (errors && errors->Count() > 0) {
                text.clear();
                for (int32_t i = 1; i <= errors->Count(); ++i)
                    text += modUtility::GetDataErrorText(*errors->Item(i)) + QStringLiteral("\r\n\r\n");
                // Cleared once copied, so the next check does not repeat them.
                errors->Clear();
            }
        }
    }
    flashStatus(panels, result);
    return result;
}

void mdiScan::flashStatus(const QStringList& texts, bool connected)
{
    const QPixmap& picture = m_flash[connected ? 1 : 0];
    for (int i = 1; i <= 4; ++i) {
        setStatusPanelText(1, texts[0]);
        // Blank in rounds 1 and 3, filled in 2 and 4, so the text remains at the end.
        setStatusPanelText(2, i % 2 ? QString() : texts[1]);
        for (int panel : {3, 4}) {
            m_panels[panel - 1]->setPixmap(picture);
            m_panelPicture[panel - 1] = false;  // the flash is no indicator of its own
        }
        modUtility::Wait(0.2f);
        setStatusPanelText(3, texts[2]);
        setStatusPanelText(4, texts[3]);
        modUtility::Wait(0.2f);
    }
}
