// The picture file as a rich-text picture group: layout of the hex lines,
// the sizes, the failures, and a real PNG read back by the rich-text reader.
#include "modRTFpic.h"

#include <CorvanaError.h>
#include <RichTextDocument.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeBytes(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("pic%1.png").arg(count));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(i == 0 ? 10 : (i * 37) & 0xFF));
    f.write(bytes);
    return path;
}

const QString kHead = QStringLiteral("{\\*\\shppict{\\pict\\pngblip\\picw-5\\pich300\\picwgoal6000\\pichgoal4500"
                                     "\\picscalex100\\picscaley100\\sspicalign0 ");

} // namespace

TEST(RtfPicture, HexLinesOf39Bytes)
{
    QTemporaryDir dir;
    const struct {
        int bytes;
        QList<int> digitsPerLine;
    } cases[] = {{1, {2}}, {39, {78}}, {40, {78, 2}}, {78, {78, 78}}, {79, {78, 78, 2}}};
    for (const auto& c : cases) {
        const QString rtf = modRTFpic::RtfPictureFromEmf(writeBytes(dir, c.bytes), 400, 300, -5, 300);
        ASSERT_TRUE(rtf.startsWith(kHead)) << c.bytes;
        ASSERT_TRUE(rtf.endsWith(QStringLiteral("}}\r\n"))) << c.bytes;
        const QString hex = rtf.mid(kHead.size(), rtf.size() - kHead.size() - 4);
        // Every line begins with CR LF: the first right after the blank.
        ASSERT_TRUE(hex.startsWith(QStringLiteral("\r\n")));
        const QStringList lines = hex.mid(2).split(QStringLiteral("\r\n"));
        QList<int> lengths;
        for (const QString& l : lines)
            lengths << int(l.size());
        EXPECT_EQ(lengths, c.digitsPerLine) << c.bytes;
        // The byte 10 keeps its leading zero; digits are lower case.
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("0a"))) << c.bytes;
        EXPECT_EQ(lines.join(QString()).toLower(), lines.join(QString()));
    }
}

TEST(RtfPicture, GoalSizesInWholeTwips)
{
    QTemporaryDir dir;
    const QString path = writeBytes(dir, 3);
    EXPECT_TRUE(modRTFpic::RtfPictureFromEmf(path, 400, 1, 1, 2).contains(
        QStringLiteral("\\picw1\\pich2\\picwgoal6000\\pichgoal15\\")));
    // Screens whose twips per pixel are no whole number: rounded, halves to even.
    EXPECT_TRUE(modRTFpic::RtfPictureFromFile(path, 3, 5, 1, 1, 13.5, 14.1).contains(
        QStringLiteral("\\picwgoal40\\pichgoal70\\")));
}

TEST(RtfPicture, MissingOrEmptyFilesFail)
{
    QTemporaryDir dir;
    EXPECT_THROW(modRTFpic::RtfPictureFromEmf(dir.filePath(QStringLiteral("none.png")), 1, 1, 1, 1),
                 corvana::CorvanaError);
    EXPECT_THROW(modRTFpic::RtfPictureFromEmf(writeBytes(dir, 0), 1, 1, 1, 1), corvana::CorvanaError);
}

TEST(RtfPicture, APngReadsBackAsAPicture)
{
    QTemporaryDir dir;
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(10, 10, 50, 30, Qt::blue);
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    ASSERT_TRUE(image.save(path));
    const QString group = modRTFpic::RtfPictureFromEmf(path, 120, 80, 3175, 2117);
    richtext::RichTextDocument doc;
    doc.loadRtf(QByteArray("{\\rtf1 before ") + group.toLatin1() + QByteArray(" after\\par}"));
    EXPECT_EQ(doc.pictureCount(), 1);
    EXPECT_TRUE(QFile::exists(path)); // the file is left in place
}
