/*
 * Turns an RTF template into the finished report's RTF. ProcessFile drives it: merge fields become
 * placeholders, blocks are repeated once per row, and a first evaluation fills in what it can
 * while the picture placeholder is held back under another name. That intermediate document is
 * laid out to learn where the picture stands, the height derived from it goes into the data
 * source, and a second evaluation inserts the picture. Positions passed between the helpers count
 * from 1 with 0 for "none", so each use with QString subtracts 1.
 */
#include "ReportTemplateMerge.h"

#include <QRegularExpression>
#include <cmath>

#include <CorvanaError.h>
#include <modValueText.h>

namespace reports {

namespace {

// 1-based position of `what` at or after the 1-based position `from`, 0 when
// there is none.
qsizetype instr(const QString& text, qsizetype from, QLatin1String what)
{
    if (from < 1)
        from = 1;
    const qsizetype i = text.indexOf(what, from - 1);
    return i < 0 ? 0 : i + 1;
}

// The end of a marker's paragraph: the character after the first "\par" at
// or after `from` (one back when that is a backslash); 0 when there is none.
qsizetype paragraphEnd(const QString& text, qsizetype from)
{
    qsizetype p = instr(text, from, QLatin1String("\\par"));
    if (p == 0)
        return 0;
    p += 4;
    if (p > text.size())
        return 0;
    // Callers take the result as the number of characters up to the paragraph's end. In "ab\par
    // cd" it is 7, which takes the delimiting blank along; in "ab\par\b" it falls from 7 to 6, so
    // the next control word keeps its backslash.
    if (text.at(p - 1) == u'\\')
        --p;
    return p;
}

// Braces and formatting control words out of a field instruction, so that
// a group nested in it leaves nothing unbalanced behind.  Character escapes
// (\'hh, \uN, \\ and the other control symbols) stay for the placeholder's
// own cleaning.
QString stripRtfCodes(const QString& instruction)
{
    QString out;
    out.reserve(instruction.size());
    const qsizetype n = instruction.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = instruction.at(i);
        if (c == u'{' || c == u'}')
            continue;
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = instruction.at(i + 1);
        const bool letter = (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z');
        const bool unicodeEscape = next == u'u' && i + 2 < n &&
                                   (instruction.at(i + 2).isDigit() || instruction.at(i + 2) == u'-');
        if (!letter || unicodeEscape) {
            // A control symbol or a character: kept with what follows it.
            out += c;
            // Both characters are taken in one step. Otherwise the second half of an escaped
            // backslash would be read as the start of a control word, and the brace of "\{" would
            // be dropped.
            out += next;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && ((instruction.at(j) >= u'a' && instruction.at(j) <= u'z') ||
                         (instruction.at(j) >= u'A' && instruction.at(j) <= u'Z')))
            ++j;
        if (j < n && instruction.at(j) == u'-')
            ++j;
        while (j < n && instruction.at(j).isDigit())
            ++j;
        if (j < n && instruction.at(j) == u' ')
            ++j; // the control word's delimiter
        // The loop's own increment moves on to the first character after the control word; "\b0
        // Name" leaves "Name".
        i = j - 1;
    }
    return out;
}

// Strips blanks only; tabs and other white space stay, unlike with QString::trimmed.
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == u' ')
        ++a;
    while (b > a && s.at(b - 1) == u' ')
        --b;
    return s.mid(a, b - a);
}

} // namespace

ReportTemplateMerge::ReportTemplateMerge(ReportFieldEvaluator& fields, cvdata::ICvReport& source)
    : m_fields(fields), m_source(source)
{
}

cvdata::ReportField ReportTemplateMerge::MergeRecord(const QString& name)
{
    cvdata::ReportField f;
    f.Name = name;
    f.Index = 0;
    f.Unit = 0;
    f.Width = 0;
    f.Height = 0;
    f.Multiplier = 0;
    f.Decimals = 0;
    f.Visible = false;
    return f;
}

// Counts braces from the opening one until the depth returns to the start. In "x{\field{a}}"
// position becomes 2 and length 11, the inner pair being counted through. length is written only
// when the group is found, so callers must test found before using it.
void ReportTemplateMerge::FindRtfGroup(const QString& text, const QString& key, qsizetype& position,
                                       qsizetype& length, bool& found)
{
    found = false;
    const qsizetype start = position < 1 ? 0 : position - 1;
    const qsizetype open = text.indexOf(u'{' + key, start);
    if (open < 0) {
        position = 0;
        return;
    }
    position = open + 1;
    int depth = 1;
    for (qsizetype i = open + 1 + key.size(); i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'}') {
            if (depth == 1) {
                found = true;
                length = i - open + 1;
                return;
            }
            --depth;
        } else if (c == u'{') {
            ++depth;
        }
    }
}

QString ReportTemplateMerge::ProcessMergeFields(const QString& input)
{
    static const QString fieldKey = QStringLiteral("\\field");
    static const QString instructionKey = QStringLiteral("\\*");
    QString text = input;
    qsizetype position = 1;
    for (;;) {
        qsizetype fieldPos = position, fieldLen = 0;
        bool found = false;
        FindRtfGroup(text, fieldKey, fieldPos, fieldLen, found);
        if (!found)
            return text;
        qsizetype instPos = fieldPos, instLen = 0;
        bool instFound = false;
        FindRtfGroup(text, instructionKey, instPos, instLen, instFound);
        // The search for the instruction runs on past the field's end, so a hit counts only if it
        // closes within the field. On a miss the scan resumes just behind this field's brace,
        // which still reaches a field nested in it.
        if (!instFound || instPos + instLen > fieldPos + fieldLen) {
            // No instruction group inside the field: it stays as it stands.
            position = fieldPos + 1;
            continue;
        }
        // The group's text after "{\*\fldinst" and before its closing brace.
        QString instruction = instLen > 12 ? text.mid(instPos - 1 + 11, instLen - 12) : QString();
        // For "{\*\fldinst MERGEFIELD %name%}" the instruction here is " MERGEFIELD %name%": 11
        // characters are cut in front and the closing brace behind.
        if (!instruction.contains(QLatin1String("MERGEFIELD")) && !instruction.contains(u'%')) {
            // Page numbers, dates and other fields are no merge fields:
            // they stay, with their results.
            position = fieldPos + fieldLen;
            continue;
        }
        // The pair goes first so that it yields one blank, not two. Line breaks must be gone
        // before the keyword is removed, since that match needs a blank on both sides.
        instruction.replace(QLatin1String("\r\n"), QLatin1String(" "));
        instruction.replace(u'\r', u' ');
        instruction.replace(u'\n', u' ');
        instruction.remove(QLatin1String(" MERGEFIELD "));
        // Must follow the keyword's removal: stripping takes the blank after a control word, so
        // "\b MERGEFIELD " would lose its leading blank and no longer match.
        instruction = stripRtfCodes(instruction);
        // Text before the first "%" is kept with one blank after it, text behind the last "%" is
        // dropped: "%name% tail" becomes " %name%". Without any "%" first and last are the same
        // part, so the result is empty and the field disappears.
        QStringList parts = instruction.split(u'%');
        parts.first() = trimBlanks(parts.first()) + u' ';
        parts.last().clear();
        instruction = parts.join(u'%');
        text = text.left(fieldPos - 1) + instruction + text.mid(fieldPos - 1 + fieldLen);
        // Resumes behind the inserted text, which is therefore not searched for fields again.
        position = fieldPos + instruction.size();
    }
}

QString ReportTemplateMerge::ProcessBlocks(const QString& text)
{
    return processBlocks(text, 0);
}

QString ReportTemplateMerge::processBlocks(const QString& input, int depth)
{
    if (depth > ReportFieldEvaluator::kMaxDepth)
        m_fields.Fail(msgNestedTooDeeply, {});
    QString text = input;
    qsizetype nextStart = 0, endStart = 0;
    for (;;) {
        const qsizetype b = instr(text, nextStart + 1, QLatin1String("%block:"));
        if (b == 0)
            return text;
        const qsizetype e0 = instr(text, endStart + 1, QLatin1String("%blockend%"));
        // An end marker standing before the next start marker closes the block around this text. A
        // recursive call stops here and leaves what follows to its caller.
        if (e0 == 0 || e0 < b)
            return text;
        const qsizetype c = instr(text, b + 1, QLatin1String("%"));
        if (c == 0)
            return text;
        // "%block:" takes 7 characters. With b = 1 and "%block:count=rows%", c is 18 and the
        // header is the 10 characters "count=rows".
        const QString header = text.mid(b - 1 + 7, c - b - 7);
        int32_t count = 0;
        const QStringList parts = header.split(u'=');
        const QString marker = text.mid(b - 1, c - b + 1);
        // Any other header leaves count at 0, and a block without rows is removed together with
        // its markers. The same happens for a zero or negative count.
        if (parts.first() == QLatin1String("count")) {
            try {
                // Thrown inside the try so that this failure, too, is reported with the block's
                // marker.
                if (parts.size() < 2)
                    m_fields.Fail(msgParameterWithoutValue, {parts.first()});
                cvdata::ReportField field = MergeRecord(parts.at(1));
                count = m_fields.ToLong(m_source.Value(field), parts.at(1));
            } catch (const corvana::CorvanaError& e) {
                m_fields.Fail(msgMergeFailed, {marker, e.description()});
            }
        }
        qsizetype p1 = paragraphEnd(text, b + 1);
        if (p1 == 0)
            return text;
        // Blocks inside this one first, up to its end marker.
        text = text.left(p1) + processBlocks(text.mid(p1), depth + 1);
        // Looked up afresh because expanding the inner blocks has moved the end marker.
        const qsizetype e = instr(text, p1 + 1, QLatin1String("%blockend%"));
        if (e == 0)
            return text;
        const qsizetype p2 = paragraphEnd(text, e + 1);
        if (p2 == 0)
            return text;
        // The paragraphs of both markers go with them. In "%block:count=k%\par A\par
        // %blockend%\par Z" p1 is 20, e is 27 and p2 is 41, so the body is "A\par " and two rows
        // give "A\par A\par Z".
        const QString body = text.mid(p1, e - 1 - p1);
        QString result = text.left(b - 1);
        qsizetype inserted = 0;
        for (int32_t row = 1; row <= count; ++row) {
            // Inner blocks were expanded before this point, with their own row numbers, so their
            // finished text is repeated unchanged in each outer row.
            const QString rowText = m_fields.EvaluateField(body, row);
            if (result.size() + rowText.size() > ReportFieldEvaluator::kMaxTextLength)
                m_fields.Fail(msgMergeFailed, {marker, m_fields.Message(msgReportTooLarge, {})});
            result += rowText;
            inserted += rowText.size();
        }
        result += QStringView(text).mid(p2);
        text = result;
        // Continues behind the inserted rows, so a block marker inside them is not expanded.
        nextStart = b - 1 + inserted;
        endStart = p1;
    }
}

double ReportTemplateMerge::AutomaticGraphHeight(int yTwips, int pageHeight, int topMargin, int bottomMargin,
                                                 bool peakListFollows)
{
    // Takes 92 % of the room between the picture's line and the bottom margin. On a 16838 twip
    // page with margins of 1134 and y = 4000 that is 10767.68 twips, or 19.0 cm at 567 twips per
    // cm.
    double available = 0.92 * (double(pageHeight) - double(bottomMargin) - double(yTwips));
    if (peakListFollows) {
        const double usable = double(pageHeight) - double(topMargin) - double(bottomMargin);
        // With a peak list on the same page the picture gets at most half the usable height, or a
        // quarter when the room left is already no more than half. In the example above half is
        // 7285 twips, giving 12.8 cm; at y = 11000 only 4327.68 are left, so the quarter, 3642.5,
        // gives 6.4 cm.
        if (usable / 2 < available)
            available = usable / 2;
        else if (usable / 4 < available)
            available = usable / 4;
    }
    return modUtility::RoundHalfEven(available / 567.0, 1);
}

QByteArray ReportTemplateMerge::ProcessFile(const QByteArray& templateRtf, IReportLayout& layout)
{
    // Latin-1 maps each byte to one character and back, so positions in the text are byte
    // positions in the RTF.
    QString text = QString::fromLatin1(templateRtf);
    text = ProcessMergeFields(text);
    // Renamed before the blocks are expanded, because block rows are evaluated there already and
    // would insert the picture before its height is known.
    text.replace(QLatin1String("sg_image"), QLatin1String("sg_temp"));
    text = ProcessBlocks(text);
    text = m_fields.EvaluateField(text, 0);

    // The first-pass document laid out on pages gives the picture's room.
    layout.loadRtf(text.toLatin1());
    const int position = layout.find(QStringLiteral("sg_temp:"));
    // Without a sized picture placeholder the room counts from the top margin.
    const int y = position >= 0 ? layout.yTwipsOf(position) : layout.topMarginTwips();
    auto ask = [&](const QString& key) {
        cvdata::ReportField field = MergeRecord(key);
        try {
            return m_fields.ToBoolean(m_source.Value(field), key);
        } catch (const corvana::CorvanaError& e) {
            m_fields.Fail(msgMergeFailed, {key, e.description()});
        }
    };
    const bool pageBreak = ask(QStringLiteral("pl_pagebreak"));
    const bool peakList = ask(QStringLiteral("pl_include"));
    // A peak list that starts on a new page takes no room from the picture.
    const double height = AutomaticGraphHeight(y, layout.pageHeightTwips(), layout.topMarginTwips(),
                                               layout.bottomMarginTwips(), peakList && !pageBreak);
    cvdata::ReportField heightField = MergeRecord(QStringLiteral("sg_height_auto"));
    // Has to be stored before the second evaluation, which is where a picture placeholder can ask
    // for this height.
    m_source.setValue(heightField, QVariant(height));

    text.replace(QLatin1String("sg_temp"), QLatin1String("sg_image"));
    text = m_fields.EvaluateField(text, 0);
    // Comes after the last evaluation, where a bare "%" would be taken for the start of a
    // placeholder.
    text.replace(QLatin1String("**PCT**"), QLatin1String("%"));
    // The scan graph is drawn at the size the template asks for; on the
    // page it never reaches past the right margin.
    text = FitPicturesToWidth(text, layout.textWidthTwips());
    return text.toLatin1();
}

QString ReportTemplateMerge::FitPicturesToWidth(const QString& text, int width)
{
    // A width of 0 means the margins are not known, so the pictures keep their size.
    if (width <= 0 || !text.contains(QLatin1String("\\picwgoal")))
        return text;
    // A picture's words stand before its data, which starts after a blank or
    // a line break.
    static const QRegularExpression header(QStringLiteral("\\\\pict((?:\\s*\\\\[a-z]+-?[0-9]*)*)"));
    static const QRegularExpression sizeWord(QStringLiteral("\\\\(picwgoal|pichgoal|picscalex|picscaley)(-?[0-9]+)"));
    QString out;
    qsizetype done = 0;
    for (auto it = header.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A picture without scale words is shown at 100 %; a goal left at 0 keeps it out of the
        // resizing below.
        double goal[2] = {0, 0}, scale[2] = {100, 100};
        for (auto w = sizeWord.globalMatch(m.captured(1)); w.hasNext();) {
            const QRegularExpressionMatch sw = w.next();
            const double v = sw.captured(2).toDouble();
            const QString name = sw.captured(1);
            (name == QLatin1String("picwgoal") ? goal[0] : name == QLatin1String("pichgoal") ? goal[1]
             : name == QLatin1String("picscalex")                                         ? scale[0]
                                                                                          : scale[1]) = v;
        }
        const double shown = goal[0] * scale[0] / 100;
        if (!(shown > width) || goal[1] <= 0 || scale[0] <= 0)
            continue;
        // Only the goal sizes shrink; the scale words stay, as the shown width is proportional to
        // the goal. At a width of 9000, a 12000 by 6000 picture gets the factor 0.75 and becomes
        // 9000 by 4500.
        const double factor = width / shown;
        QString words = m.captured(1);
        // The width is rounded down so that rounding cannot push the picture past the margin
        // again; the height goes to the nearest twip.
        words.replace(QRegularExpression(QStringLiteral("\\\\picwgoal-?[0-9]+")),
                      QStringLiteral("\\picwgoal%1").arg(qlonglong(std::floor(goal[0] * factor))));
        words.replace(QRegularExpression(QStringLiteral("\\\\pichgoal-?[0-9]+")),
                      QStringLiteral("\\pichgoal%1").arg(qlonglong(std::llround(goal[1] * factor))));
        out += QStringView(text).mid(done, m.capturedStart(1) - done);
        out += words;
        done = m.capturedEnd(1);
    }
    // Still 0 when no picture had to be changed, since a rewritten header always ends behind
    // position 0.
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

} // namespace reports
