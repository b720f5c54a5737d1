/*
 * Turns a picture file into RTF text: the bytes are read whole, written as hexadecimal digits and
 * wrapped in a group whose head carries the sizes. The format is not examined, so the caller must
 * supply PNG data to match \pngblip. Both entry points run through RtfPictureFromFile; the shorter
 * one fixes the scale.
 */
#include "modRTFpic.h"

#include <CorvanaError.h>
#include <modLanguage.h>
#include <modValueText.h>

#include <QFile>
#include <QStringList>

namespace modRTFpic {

namespace {

// 39 bytes make 78 digits on a line.
constexpr int kBytesPerLine = 39;

QString twips(double pixels, double twipsPerPixel)
{
    // The 'f' format with no decimals keeps large sizes out of exponent notation, which RTF cannot
    // read.
    return QString::number(modUtility::RoundHalfEven(pixels * twipsPerPixel), 'f', 0);
}

} // namespace

QString RtfPictureFromEmf(const QString& FileName, int32_t GoalWidth, int32_t GoalHeight, int32_t PictureWidth,
                          int32_t PictureHeight)
{
    return RtfPictureFromFile(FileName, GoalWidth, GoalHeight, PictureWidth, PictureHeight, 15.0, 15.0);
}

QString RtfPictureFromFile(const QString& fileName, int32_t goalWidth, int32_t goalHeight, int32_t pictureWidth,
                           int32_t pictureHeight, double twipsPerPixelX, double twipsPerPixelY)
{
    QFile file(fileName);
    // Tested before opening, so that a missing file (53) and an unreadable one (75) raise
    // different errors.
    if (!file.exists())
        throw corvana::CorvanaError(53, modUtility::LoadResText(20053, QStringList{fileName}, true),
                                    QStringLiteral("modRTFpic.RtfPictureFromEmf"));
    if (!file.open(QIODevice::ReadOnly))
        throw corvana::CorvanaError(75, modUtility::LoadResText(20075, QStringList{fileName}, true),
                                    QStringLiteral("modRTFpic.RtfPictureFromEmf"));
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        throw corvana::CorvanaError(62, modUtility::LoadResText(20075, QStringList{fileName}, true),
                                    QStringLiteral("modRTFpic.RtfPictureFromEmf"));

    const QString head = QStringLiteral("{\\*\\shppict{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4"
                                        "\\picscalex100\\picscaley100\\sspicalign0 ")
                             .arg(pictureWidth)
                             .arg(pictureHeight)
                             .arg(twips(goalWidth, twipsPerPixelX), twips(goalHeight, twipsPerPixelY));
    const qsizetype n = bytes.size();
    // Rounded up: 40 bytes need (40 + 38) / 39 = 2 lines.
    const qsizetype lines = (n + kBytesPerLine - 1) / kBytesPerLine;
    QString out;
    // Two digits per byte, a CR LF per line and 4 characters for the closing text.
    out.reserve(head.size() + 2 * n + 2 * lines + 4);
    out += head;
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < n; ++i) {
        // True at byte 0 as well, so the digits start on a line of their own.
        if (i % kBytesPerLine == 0)
            out += QLatin1String("\r\n");
        // Plain char may be signed; without the cast a byte of 128 or more could index before the
        // digits.
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 15]);
    }
    out += QLatin1String("}}\r\n");
    return out;
}

} // namespace modRTFpic
