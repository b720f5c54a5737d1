#include "RtfReader.h"

#include "Cp1252.h"
#include "TableRows.h"

#include <QColor>
#include <QHash>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <variant>
#include <vector>

namespace richtext {

namespace {

// ---------------------------------------------------------------------------
// What the parser collects before it builds the QTextDocument: paragraphs of
// formatted runs, and tables of rows of cells of paragraphs.

struct CharProps {
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int font = -1;
    int halfPoints = 24;
    int fg = 0, bg = 0; // colour table indexes; 0 = automatic
    int vpos = 0;       // 1 superscript, -1 subscript
    int field = NoField;
    bool operator==(const CharProps&) const = default;
};

struct TabStop {
    int pos = 0;
    int kind = 0; // 0 left, 1 right, 2 centre, 3 decimal
    bool operator==(const TabStop&) const = default;
};

struct Border {
    int width = 0; // twips; 0 = none
    int color = 0;
    int space = 0; // paragraph borders: distance from the text, in twips
    bool on = false;
    bool operator==(const Border&) const = default;
};

struct ParaProps {
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    bool intbl = false;
    bool keepNext = false;
    bool pageBreakBefore = false;
    std::vector<TabStop> tabs;
    int pendingTabKind = 0;
    Border borders[4]; // top, left, bottom, right
    bool operator==(const ParaProps&) const = default;
};

struct Run {
    QString text;
    CharProps props;
    int image = -1;
    int width = 0, height = 0; // of a picture, in twips
    bool listNumber = false;   // a list number written without a format of its own
};

struct Para {
    ParaProps props;
    std::vector<Run> runs;
    CharProps mark; // the paragraph mark's: an empty paragraph is a line of its font
    bool pageBreakBefore = false;
    bool listTab = false; // its list number ends in a tab
};

// A padding length as the padding keywords give it: a value and its unit
// (\trpaddf*, \clpadf*: 0 = not set, fall back; 3 = twips).  A value
// written without its unit keyword counts as twips.
struct Padding {
    int value = 0;
    int unit = -1; // -1: no unit keyword seen
    bool hasValue = false;
    bool set() const { return hasValue && unit != 0; }
};

enum Side { Top = 0, Left = 1, Bottom = 2, Right = 3 };

struct CellDef {
    int right = 0;
    int shade = -1;
    int valign = 0; // 0 top, 1 centre, 2 bottom
    Border top, left, bottom, right_;
    Padding pad[4];
    bool hFirst = false, hCont = false, vFirst = false, vCont = false;
};

struct RowDef {
    std::vector<CellDef> cells;
    int left = 0;
    int gap = 108; // half the space between two cells' texts
    int align = 0;
    int height = 0; // twips: at least this high; negative: exactly this high
    Padding pad[4];
};

// The padding of a cell's four sides in twips: the cell's own, else its
// row's; left and right fall back to the row gap, top and bottom to none.
int cellPadding(const RowDef& row, const CellDef& cell, Side side)
{
    if (cell.pad[side].set())
        return std::clamp(cell.pad[side].value, 0, 1440);
    if (row.pad[side].set())
        return std::clamp(row.pad[side].value, 0, 1440);
    return side == Left || side == Right ? std::min(row.gap, 720) : 0;
}

// What a table cell's format is made of.
struct CellFormatKey {
    int pad[4] = {}; // twips, by Side
    int shade = -1;
    int valign = 0;
    Border border[4]; // by Side; off where the neighbour's rule is drawn instead
    bool operator==(const CellFormatKey&) const = default;
};

int ruleWidth(const Border& b)
{
    return b.on ? std::max(b.width, 10) : 0;
}

// How far a paragraph's border on `side` reaches out from its text: its
// distance and its line; 0 without one.
int borderExtent(const ParaProps& p, Side side)
{
    const Border& b = p.borders[side];
    return b.on && b.width > 0 ? b.space + b.width : 0;
}

// Two cells side by side both name the rule between them; word processors
// draw the wider (of equal ones the upper cell's bottom rule, or the left
// cell's right rule) once.  The other is left out of its cell, so that each
// cell draws its own rules inside its box and the row takes the rule's
// width once.  Only for tables without merged cells, where every rule lies
// between two cells.
void shareRules(std::vector<CellFormatKey>& cells, int rows, size_t cols)
{
    for (int r = 0; r < rows; ++r) {
        for (size_t c = 0; c < cols; ++c) {
            CellFormatKey& cell = cells[size_t(r) * cols + c];
            if (r + 1 < rows) {
                Border& above = cell.border[Bottom];
                Border& below = cells[size_t(r + 1) * cols + c].border[Top];
                if (ruleWidth(above) && ruleWidth(below))
                    (ruleWidth(above) >= ruleWidth(below) ? below : above).on = false;
            }
            if (c + 1 < cols) {
                Border& left = cell.border[Right];
                Border& right = cells[size_t(r) * cols + c + 1].border[Left];
                if (ruleWidth(left) && ruleWidth(right))
                    (ruleWidth(left) >= ruleWidth(right) ? right : left).on = false;
            }
        }
    }
}

struct Cell {
    std::vector<Para> paras;
};

struct Row {
    RowDef def;
    std::vector<Cell> cells;
};

struct Table {
    std::vector<Row> rows;
};

using Block = std::variant<Para, Table>;

struct Flow {
    std::vector<Block> blocks;
    Para current;
    std::vector<Cell> rowCells; // cells of the row being read
    Cell cell;                  // cell being read
    Table table;                // rows of the table being read
    bool pageBreakPending = false;
    bool used = false;
};

constexpr int kRowsPerPiece = 25;
// The tallest row height taken (22 inches).
constexpr int kMaxRowHeight = 31680;

// Set on a paragraph that stays on the page of the block after it.
constexpr int KeepWithNextProperty = SpacerProperty + 1;

void breakPagesAsWordProcessors(QTextDocument& doc);

enum class Dest { Text, Skip, FontTable, ColorTable, StyleSheet, Picture, FieldInst, Shape, ShapePropName, ShapePicture };
enum Target { Body = 0, Header = 1, Footer = 2, TargetCount = 3 };

struct PictureData {
    int kind = 0; // 1 png, 2 jpeg, 3 metafile
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray bytes;
    int pendingNibble = -1;
};

struct Field {
    QString instruction;
    bool hadResult = false;
    int kind = NoField;
};

struct State {
    CharProps c;
    ParaProps p;
    Dest dest = Dest::Text;
    Target target = Body;
    int uc = 1;
    int field = -1;     // index into fields of the field group this state belongs to
    bool fieldGroup = false;
    bool pictureOwner = false;
    bool starred = false;
    bool listText = false; // inside a list number's text
    bool shape = false;    // inside a drawing shape's instructions
};

// A paragraph style as its stylesheet entry gives it: the formatting words
// of the entry (replayed over its base style's formatting when the style is
// first used) and the style it is based on.
struct StyleWord {
    std::string word;
    bool hasParam = false;
    int value = 0;
};

struct Style {
    std::vector<StyleWord> words;
    int basedOn = -1; // -1 (or 222): on no style
    bool resolved = false;
    bool resolving = false;
    CharProps c;
    ParaProps p;
};

// A chain of styles based on one another is followed this far; a longer
// one (or a loop) is cut there and starts from the plain formatting.
constexpr int kMaxStyleDepth = 32;
// Formatting words kept of one stylesheet entry.
constexpr size_t kMaxStyleWords = 256;

struct Word;

class Parser {
public:
    Parser(const QByteArray& in, RowLayout rowLayout) : m_in(in), m_rowLayout(rowLayout) {}
    RtfContent run();

private:
    // tokens
    void controlWord(const char* word, size_t len, bool hasParam, int param);
    void controlSymbol(char c);
    void text(const QString& s);
    void openGroup();
    void closeGroup();

    // output
    Flow& flow() { return m_flows[m_state.target]; }
    void endParagraph();
    void endCell();
    void endRow();
    void flushTable(Flow& f);
    void startPictureGroup();
    void finishPicture();
    QImage placeholderImage(int w, int h);

    // building
    // ownRows: rows of one-line cells may be laid out by the reader itself.
    void build(Flow& f, QTextDocument& doc, bool ownRows);
    std::vector<TableRow> ownRows(const Table& t, int firstRow, int rows, size_t cols,
                                  const std::vector<CellFormatKey>& keys, const QTextDocument& doc) const;
    QTextCharFormat charFormat(const CharProps& c) const;
    // tablePadding: the padding of the cell's table, which the cell need not name.
    QTextTableCellFormat cellFormat(const CellFormatKey& key, int tablePadding) const;
    // joinAbove/joinBelow: the paragraph shares its borders with the one
    // above/below it (one box around them all).  above/below: the space
    // above and below its borders, in twips; -1 takes its own space before
    // and after.
    QTextBlockFormat blockFormat(const Para& p, bool joinAbove = false, bool joinBelow = false, int above = -1,
                                 int below = -1) const;
    void insertRuns(QTextCursor& cur, const Para& p, QTextDocument& doc);
    QColor color(int index) const;
    CharProps plainProps() const
    {
        CharProps c;
        c.font = m_defaultFont;
        return c;
    }

    const QByteArray& m_in;
    State m_state;
    std::vector<State> m_stack;
    Flow m_flows[TargetCount];
    std::map<int, QString> m_fonts;
    std::vector<QColor> m_colors;
    bool m_colorHasValue = false;
    int m_red = 0, m_green = 0, m_blue = 0;
    int m_fontNumber = 0;
    QString m_fontName;
    int m_defaultFont = 0;
    // The style a paragraph takes with \\sN: its entry's formatting over its
    // base style's, over the plain formatting.  Null for an unknown style.
    const Style* style(int number, int depth = 0);
    // Formatting words that paragraphs and styles share; false for others.
    bool paragraphWord(const Word& word, int v, bool on, ParaProps& p) const;
    bool characterWord(const Word& word, int param, bool on, CharProps& c) const;

    std::map<int, Style> m_styles;
    Style m_styleEntry; // the stylesheet entry being read
    int m_styleNumber = 0;
    RowDef m_rowDef;
    CellDef m_cellDef;
    int m_borderSide = -1; // 0 top 1 left 2 bottom 3 right of the cell; 4 = row border
    PictureData m_picture;
    // The drawing shape being read: its frame, and the name of the property
    // whose value comes next.
    struct ShapeFrame { int left = 0, top = 0, right = 0, bottom = 0; };
    ShapeFrame m_shape;
    QString m_shapeProp;
    bool m_shapeHadPicture = false;
    int m_defaultTab = 720;
    std::vector<QImage> m_images;
    // PNG and JPEG pictures by their bytes: a picture written again (a logo
    // on every page, a chart per section) is decoded once.
    QHash<QByteArray, QImage> m_decoded[2];
    mutable std::vector<std::pair<CharProps, QTextCharFormat>> m_charFormats; // built ones, for reuse
    struct BlockFormatKey {
        ParaProps props;
        bool listTab, pageBreakBefore, joinAbove, joinBelow;
        int above, below;
        bool operator==(const BlockFormatKey&) const = default;
    };
    mutable std::vector<std::pair<BlockFormatKey, QTextBlockFormat>> m_blockFormats; // built ones, for reuse
    std::vector<Field> m_fields;
    int m_skipChars = 0;
    RowLayout m_rowLayout = RowLayout::Own;
    PageSetup m_page;
    bool m_headerTaken = false, m_footerTaken = false;
};

// Most lengths in text formats are read by Qt's layout as pixels at 96 dots
// per inch and scaled to the layout device; with the twip device such a
// length is a twip count divided by 15.  (Left and right block margins and
// the first-line indent are taken as they are, in twips.)
double px(double twips)
{
    return twips / 15.0;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Control words are compared millions of times in a long report: the
// literal's length is known at compile time, so most comparisons end there.
template <size_t N>
inline bool eq(const char* w, size_t len, const char (&lit)[N])
{
    return len == N - 1 && std::memcmp(w, lit, N - 1) == 0;
}

// A control word is tried against a hundred names before it finds its own:
// its hash is taken once, each name's at compile time, so that most tries
// are one integer comparison.
constexpr uint64_t wordHash(const char* w, size_t len)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < len; ++i)
        h = (h ^ static_cast<unsigned char>(w[i])) * 1099511628211ull;
    return h;
}

template <size_t N>
struct Name {
    char text[N];
    consteval Name(const char (&lit)[N]) { std::copy_n(lit, N, text); }
};

struct Word {
    const char* w;
    size_t len;
    uint64_t hash;
    template <Name N>
    bool is() const
    {
        constexpr uint64_t h = wordHash(N.text, sizeof(N.text) - 1);
        return hash == h && eq(w, len, N.text);
    }
    template <Name... Ns>
    bool any() const
    {
        return (is<Ns>() || ...);
    }
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

RtfContent Parser::run()
{
    const char* p = m_in.constData();
    const char* end = p + m_in.size();
    QString pending;
    auto flushText = [&] {
        if (!pending.isEmpty()) {
            text(pending);
            pending.clear();
        }
    };
    while (p < end) {
        const char c = *p;
        if (c == '{') {
            flushText();
            openGroup();
            ++p;
        } else if (c == '}') {
            flushText();
            closeGroup();
            ++p;
        } else if (c == '\\') {
            flushText();
            ++p;
            if (p >= end)
                break;
            if (isLetter(*p)) {
                const char* w = p;
                while (p < end && isLetter(*p) && p - w < 32)
                    ++p;
                const size_t len = size_t(p - w);
                bool neg = false, hasParam = false;
                long long value = 0;
                if (p < end && *p == '-' && p + 1 < end && *(p + 1) >= '0' && *(p + 1) <= '9') {
                    neg = true;
                    ++p;
                }
                const char* digits = p;
                while (p < end && *p >= '0' && *p <= '9') {
                    if (p - digits < 10)
                        value = value * 10 + (*p - '0');
                    ++p;
                    hasParam = true;
                }
                if (p < end && *p == ' ')
                    ++p;
                value = std::clamp<long long>(neg ? -value : value, -2147483647LL, 2147483647LL);
                if (m_state.dest == Dest::Picture && eq(w, len, "bin") && hasParam) {
                    const long long n = std::clamp<long long>(value, 0, end - p);
                    m_picture.bytes.append(p, qsizetype(n));
                    p += n;
                    continue;
                }
                if (eq(w, len, "bin") && hasParam) {
                    p += std::clamp<long long>(value, 0, end - p);
                    continue;
                }
                controlWord(w, len, hasParam, int(value));
            } else if (*p == '\'') {
                ++p;
                int hi = p < end ? hexValue(*p) : -1;
                int lo = p + 1 < end ? hexValue(*(p + 1)) : -1;
                if (hi >= 0 && lo >= 0) {
                    p += 2;
                    if (m_skipChars > 0) {
                        --m_skipChars;
                    } else if (m_state.dest == Dest::Picture) {
                        m_picture.bytes.append(char(hi * 16 + lo));
                    } else {
                        text(QString(cp1252ToUnicode(static_cast<unsigned char>(hi * 16 + lo))));
                    }
                }
            } else {
                controlSymbol(*p);
                ++p;
            }
        } else if (c == '\r' || c == '\n') {
            ++p;
        } else {
            if (m_state.dest == Dest::Picture) {
                // Hexadecimal picture data: pairs of digits, blanks ignored.
                const int v = hexValue(c);
                if (v >= 0) {
                    if (m_picture.pendingNibble < 0) {
                        m_picture.pendingNibble = v;
                    } else {
                        m_picture.bytes.append(char(m_picture.pendingNibble * 16 + v));
                        m_picture.pendingNibble = -1;
                    }
                }
                ++p;
                continue;
            }
            if (m_skipChars > 0) {
                --m_skipChars;
                ++p;
                continue;
            }
            pending.append(c == '\t' ? QChar('\t') : cp1252ToUnicode(static_cast<unsigned char>(c)));
            ++p;
        }
    }
    flushText();
    while (!m_stack.empty())
        closeGroup();

    RtfContent out;
    out.page = m_page;
    out.pictureCount = int(m_images.size());
    for (int t = 0; t < TargetCount; ++t) {
        Flow& f = m_flows[t];
        if (!f.current.runs.empty()) { // the last paragraph needs no \par to be shown
            Target saved = m_state.target;
            m_state.target = Target(t);
            m_state.p.intbl = false;
            endParagraph();
            m_state.target = saved;
        }
        flushTable(f);
        if (t != Body && !f.used)
            continue;
        auto doc = std::make_unique<QTextDocument>();
        // Page size and layout device before the content, so that the
        // content is laid out once, on the twip device.
        doc->setDocumentMargin(0);
        doc->setPageSize(QSizeF(std::max(240, m_page.bodyWidth()), t == Body ? std::max(240, m_page.bodyHeight()) : 1e9));
        doc->documentLayout()->setPaintDevice(twipDevice());
        QTextOption option = doc->defaultTextOption();
        option.setTabStopDistance(px(m_defaultTab));
        doc->setDefaultTextOption(option);
        build(f, *doc, t == Body && m_rowLayout == RowLayout::Own);
        if (t == Body)
            breakPagesAsWordProcessors(*doc);
        if (t == Body)
            out.body = std::move(doc);
        else if (t == Header)
            out.header = std::move(doc);
        else
            out.footer = std::move(doc);
    }
    return out;
}

void Parser::openGroup()
{
    m_stack.push_back(m_state);
    m_state.fieldGroup = false;
    m_state.pictureOwner = false;
    m_state.starred = false;
    m_skipChars = 0;
}

void Parser::closeGroup()
{
    if (m_stack.empty())
        return; // a stray "}" is ignored
    if (m_state.pictureOwner)
        finishPicture();
    if (m_state.dest == Dest::FontTable && !m_fontName.trimmed().isEmpty())
        m_fonts.emplace(m_fontNumber, m_fontName.trimmed());
    if (m_state.dest == Dest::FontTable)
        m_fontName.clear();
    if (m_state.fieldGroup && m_state.field >= 0) {
        Field& f = m_fields[size_t(m_state.field)];
        if (!f.hadResult && f.kind != NoField) {
            // A page field written without a result still shows its number.
            CharProps props = m_state.c;
            props.field = f.kind;
            Run r{QStringLiteral("1"), props, -1, 0, 0};
            if (m_state.dest == Dest::Text) {
                flow().used = true;
                flow().current.runs.push_back(r);
            }
        }
    }
    m_state = m_stack.back();
    m_stack.pop_back();
    m_skipChars = 0;
}

void Parser::text(const QString& s)
{
    switch (m_state.dest) {
    case Dest::Skip:
    case Dest::Picture:
    case Dest::Shape:
    case Dest::ShapePicture:
        return;
    case Dest::ShapePropName:
        m_shapeProp += s;
        return;
    case Dest::FontTable: {
        for (QChar ch : s) {
            if (ch == ';') {
                if (!m_fontName.trimmed().isEmpty())
                    m_fonts[m_fontNumber] = m_fontName.trimmed();
                m_fontName.clear();
            } else {
                m_fontName.append(ch);
            }
        }
        return;
    }
    case Dest::ColorTable:
        for (QChar ch : s) {
            if (ch == ';') {
                m_colors.push_back(m_colorHasValue ? QColor(m_red, m_green, m_blue) : QColor());
                m_colorHasValue = false;
                m_red = m_green = m_blue = 0;
            }
        }
        return;
    case Dest::StyleSheet:
        // An entry ends with its name and a ";"; an entry without "\\s" is style 0.
        if (s.contains(';')) {
            m_styles[m_styleNumber] = std::move(m_styleEntry);
            m_styleEntry = Style();
            m_styleNumber = 0;
        }
        return;
    case Dest::FieldInst:
        if (m_state.field >= 0)
            m_fields[size_t(m_state.field)].instruction += s;
        return;
    case Dest::Text:
        break;
    }
    if (m_state.c.hidden)
        return;
    Flow& f = flow();
    f.used = true;
    if (m_state.listText && s.contains(QChar('\t')))
        f.current.listTab = true;
    if (m_state.field >= 0)
        m_fields[size_t(m_state.field)].hadResult = true;
    std::vector<Run>& runs = f.current.runs;
    // A list number whose text group only resets the format (\plain) is
    // shown as word processors show it: in the format of the paragraph's text.
    const bool listNumber = m_state.listText && m_state.c == plainProps();
    if (!runs.empty() && runs.back().image < 0 && runs.back().props == m_state.c && runs.back().listNumber == listNumber)
        runs.back().text += s;
    else
        runs.push_back(Run{s, m_state.c, -1, 0, 0, listNumber});
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '*':
        m_state.starred = true;
        return;
    case '\\':
    case '{':
    case '}':
        text(QString(QChar(c)));
        return;
    case '~':
        text(QString(QChar(0x00A0)));
        return;
    case '-':
        text(QString(QChar(0x00AD)));
        return;
    case '_':
        text(QString(QChar(0x2011)));
        return;
    case '\r':
    case '\n':
        endParagraph();
        return;
    case '\t':
        text(QStringLiteral("\t"));
        return;
    default:
        if (m_skipChars > 0)
            --m_skipChars;
        return;
    }
}

void Parser::controlWord(const char* w, size_t len, bool hasParam, int v)
{
    const Word word{w, len, wordHash(w, len)};
    const int param = hasParam ? v : 1;
    const bool on = !hasParam || v != 0;
    State& s = m_state;

    // Destinations -----------------------------------------------------------
    if (word.is<"fonttbl">()) { s.dest = Dest::FontTable; return; }
    if (word.is<"colortbl">()) { s.dest = Dest::ColorTable; m_colors.clear(); return; }
    if (word.is<"stylesheet">()) {
        s.dest = Dest::StyleSheet;
        m_styleEntry = Style();
        m_styleNumber = 0;
        return;
    }
    if (word.any<"info", "listtable", "listoverridetable", "revtbl", "footnote", "nonshppict", "xe", "tc", "object",
                 "filetbl", "rsidtbl", "generator", "pgdsctbl", "template">()) {
        s.dest = Dest::Skip;
        return;
    }
    if (s.dest == Dest::Skip)
        return;
    // A list number written as text (by list-aware writers in \listtext, by
    // older ones in \pntext) is shown as it stands.
    if (word.any<"listtext", "pntext">()) { s.listText = true; return; }
    // Drawing shapes: a picture shape carries its picture in the "pib"
    // property; the shape's result group is a copy for readers without
    // shapes and is skipped once the shape gave its picture.
    if (word.is<"shpinst">() && s.dest == Dest::Text) {
        s.dest = Dest::Shape;
        s.shape = true;
        m_shape = ShapeFrame();
        s.starred = false; // the group's other words are the shape's
        return;
    }
    if (word.is<"shprslt">() && m_shapeHadPicture) { s.dest = Dest::Skip; return; }
    if (word.is<"shp">() && s.dest == Dest::Text) { m_shapeHadPicture = false; return; }
    if (s.dest == Dest::Shape) {
        if (word.is<"shpleft">()) m_shape.left = v;
        else if (word.is<"shptop">()) m_shape.top = v;
        else if (word.is<"shpright">()) m_shape.right = v;
        else if (word.is<"shpbottom">()) m_shape.bottom = v;
        else if (word.is<"sn">()) { s.dest = Dest::ShapePropName; m_shapeProp.clear(); }
        else if (word.is<"sv">()) s.dest = m_shapeProp.trimmed() == QLatin1String("pib") ? Dest::ShapePicture : Dest::Skip;
        else if (word.is<"shptxt">() || (s.starred && !word.is<"shpinst">())) s.dest = Dest::Skip;
        return;
    }
    if (s.dest == Dest::ShapePropName)
        return;
    if (s.dest == Dest::ShapePicture && !word.is<"pict">())
        return;
    if (word.any<"header", "headerr", "headerl", "headerf", "footer", "footerr", "footerl", "footerf">()) {
        const bool header = w[0] == 'h';
        bool& taken = header ? m_headerTaken : m_footerTaken;
        // The header of ordinary pages wins over left/first-page variants.
        const bool preferred = word.any<"header", "headerr", "footer", "footerr">();
        if (taken && !preferred) {
            s.dest = Dest::Skip;
            return;
        }
        Flow& f = m_flows[header ? Header : Footer];
        if (taken) // a preferred variant replaces what a variant before it gave
            f = Flow();
        taken = true;
        s.target = header ? Header : Footer;
        s.dest = Dest::Text;
        s.p = ParaProps();
        return;
    }
    if (word.is<"pict">()) {
        if (s.dest != Dest::Text && s.dest != Dest::ShapePicture) { s.dest = Dest::Skip; return; }
        s.dest = Dest::Picture;
        s.pictureOwner = true;
        m_picture = PictureData();
        return;
    }
    if (word.is<"field">()) {
        m_fields.push_back(Field());
        s.field = int(m_fields.size() - 1);
        s.fieldGroup = true;
        return;
    }
    if (word.is<"fldinst">()) {
        s.dest = s.field >= 0 ? Dest::FieldInst : Dest::Skip;
        return;
    }
    if (word.is<"fldrslt">()) {
        if (s.field >= 0) {
            Field& f = m_fields[size_t(s.field)];
            const QString word = f.instruction.trimmed().section(' ', 0, 0).toUpper();
            f.kind = word == "PAGE" ? PageField : word == "NUMPAGES" ? NumPagesField : NoField;
            s.c.field = f.kind;
        }
        return;
    }
    if (s.starred && !word.is<"shppict">()) {
        // Unknown "{\*" destination: skipped with all it holds.
        s.dest = Dest::Skip;
        return;
    }

    // Tables of the header -----------------------------------------------------
    if (s.dest == Dest::FontTable) {
        if (word.is<"f">()) { m_fontNumber = param; m_fontName.clear(); }
        return;
    }
    if (s.dest == Dest::ColorTable) {
        if (word.is<"red">()) { m_red = std::clamp(param, 0, 255); m_colorHasValue = true; }
        else if (word.is<"green">()) { m_green = std::clamp(param, 0, 255); m_colorHasValue = true; }
        else if (word.is<"blue">()) { m_blue = std::clamp(param, 0, 255); m_colorHasValue = true; }
        return;
    }
    if (s.dest == Dest::StyleSheet) {
        // The entry's formatting is kept to be applied where the style is
        // used; nothing in the entry formats the text around it.
        if (word.any<"s", "cs", "ds", "ts">()) m_styleNumber = param;
        else if (word.is<"sbasedon">()) m_styleEntry.basedOn = param;
        else if (m_styleEntry.words.size() < kMaxStyleWords) m_styleEntry.words.push_back({std::string(w, len), hasParam, v});
        return;
    }

    // Pictures ---------------------------------------------------------------
    if (s.dest == Dest::Picture) {
        if (word.is<"pngblip">()) m_picture.kind = 1;
        else if (word.is<"jpegblip">()) m_picture.kind = 2;
        else if (word.any<"emfblip", "wmetafile", "macpict", "dibitmap", "wbitmap">()) m_picture.kind = 3;
        else if (word.is<"picw">()) m_picture.picw = param;
        else if (word.is<"pich">()) m_picture.pich = param;
        else if (word.is<"picwgoal">()) m_picture.goalw = param;
        else if (word.is<"pichgoal">()) m_picture.goalh = param;
        else if (word.is<"picscalex">()) m_picture.scalex = param;
        else if (word.is<"picscaley">()) m_picture.scaley = param;
        return;
    }

    // Document and section setup -----------------------------------------------
    if (word.any<"paperw", "pgwsxn">()) { if (param > 0) m_page.paperWidth = param; return; }
    if (word.any<"paperh", "pghsxn">()) { if (param > 0) m_page.paperHeight = param; return; }
    if (word.any<"margl", "marglsxn">()) { m_page.marginLeft = std::max(0, param); return; }
    if (word.any<"margr", "margrsxn">()) { m_page.marginRight = std::max(0, param); return; }
    if (word.any<"margt", "margtsxn">()) { m_page.marginTop = std::max(0, param); return; }
    if (word.any<"margb", "margbsxn">()) { m_page.marginBottom = std::max(0, param); return; }
    if (word.is<"headery">()) { m_page.headerY = std::max(0, param); return; }
    if (word.is<"footery">()) { m_page.footerY = std::max(0, param); return; }
    if (word.any<"landscape", "lndscpsxn">()) { m_page.landscape = true; return; }
    if (word.is<"deff">()) { m_defaultFont = param; return; }
    if (word.is<"deftab">()) { if (param > 0) m_defaultTab = std::min(param, 14400); return; }
    if (word.is<"uc">()) { s.uc = std::clamp(param, 0, 10); return; }

    // Special characters -----------------------------------------------------
    struct Special {
        std::string_view word;
        char16_t ch;
        uint64_t hash = wordHash(word.data(), word.size());
    };
    static constexpr Special specials[] = {
        {"tab", u'\t'}, {"line", 0x2028}, {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022},
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
        {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}, {"nestcell", u'\t'}, {"nestrow", 0x2028}};
    for (const Special& sp : specials) {
        if (word.hash == sp.hash && std::string_view(w, len) == sp.word) {
            text(QString(QChar(sp.ch)));
            return;
        }
    }
    if (word.is<"u">()) {
        int code = v;
        if (code < 0)
            code += 65536;
        text(QString(QChar(char16_t(code & 0xFFFF))));
        m_skipChars = s.uc;
        return;
    }

    // Paragraphs ---------------------------------------------------------------
    if (word.is<"par">()) { endParagraph(); return; }
    if (word.is<"sect">()) { endParagraph(); flow().pageBreakPending = true; return; }
    if (word.is<"page">()) {
        Flow& f = flow();
        if (!f.current.runs.empty())
            endParagraph();
        f.pageBreakPending = true;
        return;
    }
    if (word.is<"pard">()) {
        s.p = ParaProps();
        if (m_borderSide >= 5)
            m_borderSide = -1;
        return;
    }
    if (word.is<"s">()) {
        // The style's paragraph and character formatting; the paragraph
        // stays where it stands (in a table or not), and so does a field.
        if (const Style* st = style(param)) {
            const bool intbl = s.p.intbl;
            s.p = st->p;
            s.p.intbl = intbl;
            const int field = s.c.field;
            s.c = st->c;
            s.c.field = field;
        }
        return;
    }
    if (paragraphWord(word, v, on, s.p))
        return;
    if (word.is<"intbl">()) { s.p.intbl = on; return; }

    // Tables -------------------------------------------------------------------
    if (word.is<"trowd">()) { m_rowDef = RowDef(); m_cellDef = CellDef(); m_borderSide = -1; return; }
    if (word.is<"trleft">()) { m_rowDef.left = v; return; }
    if (word.is<"trgaph">()) { m_rowDef.gap = std::max(0, v); return; }
    if (word.is<"trrh">()) { m_rowDef.height = std::clamp(v, -kMaxRowHeight, kMaxRowHeight); return; }
    // Padding: row values, overridden per cell.  Word processors read the
    // cell keywords \clpadl and \clpadt the other way round from their
    // names (top and left) and write them so; we read them as they do.
    struct PadWord {
        std::string_view word;
        bool cell;
        Side side;
        bool unit;
        uint64_t hash = wordHash(word.data(), word.size());
    };
    static constexpr PadWord padWords[] = {
        {"trpaddt", false, Top, false},   {"trpaddl", false, Left, false},  {"trpaddb", false, Bottom, false},
        {"trpaddr", false, Right, false}, {"trpaddft", false, Top, true},   {"trpaddfl", false, Left, true},
        {"trpaddfb", false, Bottom, true}, {"trpaddfr", false, Right, true}, {"clpadl", true, Top, false},
        {"clpadt", true, Left, false},    {"clpadb", true, Bottom, false},  {"clpadr", true, Right, false},
        {"clpadfl", true, Top, true},     {"clpadft", true, Left, true},    {"clpadfb", true, Bottom, true},
        {"clpadfr", true, Right, true}};
    if (len >= 6 && (w[0] == 't' || w[0] == 'c')) {
        for (const PadWord& pw : padWords) {
            if (word.hash != pw.hash || std::string_view(w, len) != pw.word)
                continue;
            Padding& pad = pw.cell ? m_cellDef.pad[pw.side] : m_rowDef.pad[pw.side];
            if (pw.unit) {
                pad.unit = param;
            } else {
                pad.value = v;
                pad.hasValue = true;
            }
            return;
        }
    }
    if (word.is<"trqc">()) { m_rowDef.align = 1; return; }
    if (word.is<"trqr">()) { m_rowDef.align = 2; return; }
    if (word.is<"cellx">()) {
        m_cellDef.right = v;
        m_rowDef.cells.push_back(m_cellDef);
        m_cellDef = CellDef();
        m_borderSide = -1;
        return;
    }
    if (word.any<"clcbpat", "clcbpatraw">()) { m_cellDef.shade = param; return; }
    if (word.is<"clvertalt">()) { m_cellDef.valign = 0; return; }
    if (word.is<"clvertalc">()) { m_cellDef.valign = 1; return; }
    if (word.is<"clvertalb">()) { m_cellDef.valign = 2; return; }
    if (word.is<"clmgf">()) { m_cellDef.hFirst = true; return; }
    if (word.is<"clmrg">()) { m_cellDef.hCont = true; return; }
    if (word.is<"clvmgf">()) { m_cellDef.vFirst = true; return; }
    if (word.is<"clvmrg">()) { m_cellDef.vCont = true; return; }
    if (word.is<"clbrdrt">()) { m_borderSide = 0; return; }
    if (word.is<"clbrdrl">()) { m_borderSide = 1; return; }
    if (word.is<"clbrdrb">()) { m_borderSide = 2; return; }
    if (word.is<"clbrdrr">()) { m_borderSide = 3; return; }
    if (word.any<"trbrdrt", "trbrdrl", "trbrdrb", "trbrdrr", "trbrdrh", "trbrdrv", "brdrbtw", "brdrbar">()) {
        m_borderSide = 4; // borders of rows are drawn by cell
        return;
    }
    if (word.is<"brdrt">()) { m_borderSide = 5 + Top; return; }
    if (word.is<"brdrl">()) { m_borderSide = 5 + Left; return; }
    if (word.is<"brdrb">()) { m_borderSide = 5 + Bottom; return; }
    if (word.is<"brdrr">()) { m_borderSide = 5 + Right; return; }
    if (word.is<"box">()) { m_borderSide = 9; return; }
    if (m_borderSide >= 5) {
        // A paragraph border; \box sets all four sides.
        const int first = m_borderSide == 9 ? 0 : m_borderSide - 5;
        const int last = m_borderSide == 9 ? 3 : first;
        bool matched = true;
        for (int side = first; side <= last; ++side) {
            Border& b = s.p.borders[side];
            if (word.any<"brdrnone", "brdrnil">()) b.on = false;
            else if (word.is<"brdrw">()) b.width = std::clamp(v, 0, 255);
            else if (word.is<"brdrcf">()) b.color = param;
            else if (word.is<"brsp">()) b.space = std::clamp(v, 0, 1440);
            else if (len > 4 && std::memcmp(w, "brdr", 4) == 0) { b.on = true; if (!b.width) b.width = 10; }
            else matched = false;
        }
        if (matched)
            return;
    }
    if (m_borderSide >= 0 && m_borderSide < 4) {
        Border* b = m_borderSide == 0 ? &m_cellDef.top : m_borderSide == 1 ? &m_cellDef.left
                  : m_borderSide == 2 ? &m_cellDef.bottom : &m_cellDef.right_;
        if (word.any<"brdrnone", "brdrnil">()) { b->on = false; return; }
        if (word.is<"brdrw">()) { b->width = std::clamp(v, 0, 255); return; }
        if (word.is<"brdrcf">()) { b->color = param; return; }
        if (len > 4 && std::memcmp(w, "brdr", 4) == 0) { b->on = true; if (!b->width) b->width = 10; return; }
    }
    if (word.is<"cell">()) { endCell(); return; }
    if (word.is<"row">()) { endRow(); return; }

    // Characters ---------------------------------------------------------------
    characterWord(word, param, on, s.c);
    // Everything else is skipped.
}

bool Parser::paragraphWord(const Word& word, int v, bool on, ParaProps& p) const
{
    if (word.is<"pagebb">()) p.pageBreakBefore = on;
    else if (word.is<"ql">()) p.align = 0;
    else if (word.is<"qc">()) p.align = 1;
    else if (word.is<"qr">()) p.align = 2;
    else if (word.is<"qj">()) p.align = 3;
    else if (word.any<"li", "lin">()) p.li = v;
    else if (word.any<"ri", "rin">()) p.ri = v;
    else if (word.is<"fi">()) p.fi = v;
    else if (word.is<"sb">()) p.sb = std::max(0, v);
    else if (word.is<"sa">()) p.sa = std::max(0, v);
    else if (word.is<"sl">()) p.sl = v;
    else if (word.is<"slmult">()) p.slMult = on;
    else if (word.is<"keepn">()) p.keepNext = on;
    else if (word.is<"tqr">()) p.pendingTabKind = 1;
    else if (word.is<"tqc">()) p.pendingTabKind = 2;
    else if (word.is<"tqdec">()) p.pendingTabKind = 3;
    else if (word.any<"tx", "tb">()) {
        p.tabs.push_back(TabStop{std::max(0, v), p.pendingTabKind});
        p.pendingTabKind = 0;
    } else {
        return false;
    }
    return true;
}

bool Parser::characterWord(const Word& word, int param, bool on, CharProps& c) const
{
    if (word.is<"plain">()) { const int field = c.field; c = plainProps(); c.field = field; }
    else if (word.is<"b">()) c.bold = on;
    else if (word.is<"i">()) c.italic = on;
    else if (word.any<"ul", "uld", "uldb", "ulw", "uldash", "ulth">()) c.underline = on;
    else if (word.is<"ulnone">()) c.underline = false;
    else if (word.any<"strike", "striked">()) c.strike = on;
    else if (word.is<"v">()) c.hidden = on;
    else if (word.is<"f">()) c.font = param;
    else if (word.is<"fs">()) c.halfPoints = std::clamp(param, 2, 3276);
    else if (word.is<"cf">()) c.fg = param;
    else if (word.any<"cb", "highlight", "chcbpat">()) c.bg = param;
    else if (word.is<"super">()) c.vpos = 1;
    else if (word.is<"sub">()) c.vpos = -1;
    else if (word.is<"nosupersub">()) c.vpos = 0;
    else
        return false;
    return true;
}

const Style* Parser::style(int number, int depth)
{
    const auto it = m_styles.find(number);
    if (it == m_styles.end())
        return nullptr;
    Style& st = it->second;
    if (st.resolved)
        return &st;
    if (st.resolving || depth > kMaxStyleDepth)
        return nullptr; // a loop of styles, or a chain too long: cut here
    st.resolving = true;
    const Style* base = st.basedOn != number ? style(st.basedOn, depth + 1) : nullptr;
    CharProps c = base ? base->c : plainProps();
    ParaProps p = base ? base->p : ParaProps();
    for (const StyleWord& sw : st.words) {
        const Word word{sw.word.data(), sw.word.size(), wordHash(sw.word.data(), sw.word.size())};
        const int param = sw.hasParam ? sw.value : 1;
        const bool on = !sw.hasParam || sw.value != 0;
        if (!paragraphWord(word, sw.value, on, p))
            characterWord(word, param, on, c);
    }
    st.c = c;
    st.p = p;
    st.p.intbl = false;
    st.resolving = false;
    st.resolved = true;
    return &st;
}

void Parser::endParagraph()
{
    Flow& f = flow();
    f.used = true;
    Para para = std::move(f.current);
    para.props = m_state.p;
    para.mark = m_state.c;
    const auto text = std::find_if(para.runs.begin(), para.runs.end(),
                                   [](const Run& r) { return !r.listNumber && r.image < 0; });
    for (Run& r : para.runs)
        if (r.listNumber && text != para.runs.end())
            r.props = text->props;
    if (f.pageBreakPending) {
        para.pageBreakBefore = true;
        f.pageBreakPending = false;
    }
    f.current = Para();
    if (m_state.p.intbl) {
        f.cell.paras.push_back(std::move(para));
        return;
    }
    flushTable(f);
    f.blocks.emplace_back(std::move(para));
}

void Parser::endCell()
{
    Flow& f = flow();
    f.used = true;
    Para para = std::move(f.current);
    para.props = m_state.p;
    para.mark = m_state.c;
    f.current = Para();
    f.cell.paras.push_back(std::move(para));
    f.rowCells.push_back(std::move(f.cell));
    f.cell = Cell();
}

void Parser::endRow()
{
    Flow& f = flow();
    if (!f.current.runs.empty() || !f.cell.paras.empty())
        endCell();
    if (f.rowCells.empty() && m_rowDef.cells.empty())
        return;
    Row row{m_rowDef, std::move(f.rowCells)};
    f.rowCells.clear();
    f.table.rows.push_back(std::move(row));
}

void Parser::flushTable(Flow& f)
{
    if (!f.rowCells.empty() || !f.cell.paras.empty()) {
        // Cells without a closing \row still belong to a row.
        if (!f.cell.paras.empty()) {
            f.rowCells.push_back(std::move(f.cell));
            f.cell = Cell();
        }
        f.table.rows.push_back(Row{m_rowDef, std::move(f.rowCells)});
        f.rowCells.clear();
    }
    if (f.table.rows.empty())
        return;
    f.blocks.emplace_back(std::move(f.table));
    f.table = Table();
}

QImage Parser::placeholderImage(int w, int h)
{
    // A metafile cannot be drawn here: show a framed box of the right size.
    QImage img(std::clamp(w / 15, 8, 400), std::clamp(h / 15, 8, 400), QImage::Format_RGB32);
    img.fill(QColor(245, 245, 245));
    QPainter p(&img);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.drawRect(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, 0, img.width() - 1, img.height() - 1);
    p.drawLine(0, img.height() - 1, img.width() - 1, 0);
    return img;
}

void Parser::finishPicture()
{
    PictureData& pic = m_picture;
    QImage img;
    if (pic.kind == 1 || pic.kind == 2) {
        QHash<QByteArray, QImage>& decoded = m_decoded[pic.kind - 1];
        if (auto known = decoded.constFind(pic.bytes); known != decoded.constEnd()) {
            img = *known;
        } else {
            img = QImage::fromData(pic.bytes, pic.kind == 1 ? "PNG" : "JPEG");
            decoded.insert(pic.bytes, img);
        }
    }
    // Size on the page in twips: the goal size, else the picture's own extent
    // (pixels at 96 per inch for bitmaps, hundredths of a millimetre for metafiles).
    auto extent = [&](int goal, int own, int imagePixels) {
        if (goal > 0)
            return goal;
        if (pic.kind == 3)
            return int(std::llround(double(own) * 1440.0 / 2540.0));
        return (own > 0 ? own : imagePixels) * 15;
    };
    int w = extent(pic.goalw, pic.picw, img.isNull() ? 0 : img.width());
    int h = extent(pic.goalh, pic.pich, img.isNull() ? 0 : img.height());
    w = int(std::clamp<long long>((long long)w * std::clamp(pic.scalex, 1, 1000) / 100, 1, 1440 * 50));
    h = int(std::clamp<long long>((long long)h * std::clamp(pic.scaley, 1, 1000) / 100, 1, 1440 * 50));
    if (m_state.shape) {
        // A picture shape is as large as the shape's frame; it is shown in
        // line where the shape is anchored (its wrapping is not laid out).
        m_shapeHadPicture = true;
        const long long sw = (long long)m_shape.right - m_shape.left, sh = (long long)m_shape.bottom - m_shape.top;
        if (sw > 0 && sh > 0) {
            w = int(std::min<long long>(sw, 1440 * 50));
            h = int(std::min<long long>(sh, 1440 * 50));
        }
    }
    if (img.isNull())
        img = placeholderImage(w, h);
    m_images.push_back(img);
    Flow& f = m_flows[m_stack.empty() ? Body : m_state.target];
    f.used = true;
    Run r;
    r.image = int(m_images.size() - 1);
    r.props = m_state.c;
    r.width = w;
    r.height = h;
    if (!m_state.c.hidden)
        f.current.runs.push_back(r);
    m_picture = PictureData();
}

QColor Parser::color(int index) const
{
    if (index <= 0 || size_t(index) >= m_colors.size())
        return QColor();
    return m_colors[size_t(index)];
}

QTextCharFormat Parser::charFormat(const CharProps& c) const
{
    // A report has a handful of character formats over thousands of runs.
    for (const auto& [props, format] : m_charFormats)
        if (props == c)
            return format;
    QTextCharFormat f;
    auto font = m_fonts.find(c.font >= 0 ? c.font : m_defaultFont);
    if (font != m_fonts.end())
        f.setFontFamilies(QStringList{font->second});
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    if (QColor fg = color(c.fg); fg.isValid())
        f.setForeground(fg);
    if (QColor bg = color(c.bg); bg.isValid())
        f.setBackground(bg);
    if (c.vpos > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vpos < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (c.field != NoField)
        f.setProperty(FieldProperty, c.field);
    if (m_charFormats.size() < 64)
        m_charFormats.emplace_back(c, f);
    return f;
}

QTextBlockFormat Parser::blockFormat(const Para& para, bool joinAbove, bool joinBelow, int above, int below) const
{
    if (above < 0)
        above = para.props.sb;
    if (below < 0)
        below = para.props.sa;
    // The paragraphs of a table's cells mostly share their properties.
    const BlockFormatKey key{para.props, para.listTab, para.pageBreakBefore, joinAbove, joinBelow, above, below};
    for (const auto& [known, format] : m_blockFormats)
        if (known == key)
            return format;
    const ParaProps& p = para.props;
    QTextBlockFormat f;
    static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    f.setAlignment(aligns[std::clamp(p.align, 0, 3)] | Qt::AlignAbsolute);
    f.setLeftMargin(std::max(0, p.li)); // horizontal block margins are not scaled
    f.setRightMargin(std::max(0, p.ri));
    f.setTextIndent(p.fi);
    f.setTopMargin(px(above));
    f.setBottomMargin(px(below));
    if (p.sl > 0 && p.slMult)
        f.setLineHeight(std::clamp(p.sl * 100.0 / 240.0, 50.0, 500.0), QTextBlockFormat::ProportionalHeight);
    else if (p.sl > 0)
        f.setLineHeight(px(p.sl), QTextBlockFormat::MinimumHeight);
    else if (p.sl < 0)
        f.setLineHeight(px(-p.sl), QTextBlockFormat::FixedHeight);
    std::vector<TabStop> stops = p.tabs;
    if (para.listTab && p.fi < 0) {
        // The tab after a list number goes to the hanging indent when no
        // tab stop of the paragraph comes first.
        stops.push_back(TabStop{p.li, 0});
        std::stable_sort(stops.begin(), stops.end(), [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
    }
    if (!stops.empty()) {
        // RTF measures tab stops from the text column's left edge, the
        // layout from where the line starts: the first line starts at the
        // left indent plus the first-line indent.
        const int origin = std::max(0, p.li) + p.fi;
        QList<QTextOption::Tab> tabs;
        for (const TabStop& t : stops) {
            static const QTextOption::TabType kinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                        QTextOption::CenterTab, QTextOption::DelimiterTab};
            if (t.pos > origin)
                tabs.append(QTextOption::Tab(px(t.pos - origin), kinds[t.kind], t.kind == 3 ? QChar('.') : QChar()));
        }
        f.setTabPositions(tabs);
    }
    // Paragraph borders stand between the spacing and the text, at their
    // distance from it; the paragraph grows by that distance and the line.
    int borderTop = 0, borderBottom = 0;
    for (int side = 0; side < 4; ++side) {
        const Border& b = p.borders[side];
        if (!b.on || b.width <= 0 || (side == Top && joinAbove) || (side == Bottom && joinBelow))
            continue;
        const QColor col = color(b.color);
        f.setProperty(BorderProperty + side * 4 + 0, b.width);
        f.setProperty(BorderProperty + side * 4 + 1, col.isValid() ? col : QColor(Qt::black));
        f.setProperty(BorderProperty + side * 4 + 2, b.space);
        if (side == Top)
            borderTop = b.space + b.width;
        else if (side == Bottom)
            borderBottom = b.space + b.width;
    }
    if (joinAbove)
        f.setProperty(BorderJoinedProperty, true);
    if (borderTop)
        f.setTopMargin(px(above + borderTop));
    if (borderBottom)
        f.setBottomMargin(px(below + borderBottom));
    if (para.pageBreakBefore || p.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (p.keepNext) {
        f.setNonBreakableLines(true);
        f.setProperty(KeepWithNextProperty, true);
    }
    if (m_blockFormats.size() < 64)
        m_blockFormats.emplace_back(key, f);
    return f;
}

QTextTableCellFormat Parser::cellFormat(const CellFormatKey& key, int tablePadding) const
{
    // Layout copies a cell's format many times over: properties at their
    // defaults (the table's padding, top alignment, black rules) are left out.
    QTextTableCellFormat cf;
    if (key.pad[Top] != tablePadding)
        cf.setTopPadding(px(key.pad[Top]));
    if (key.pad[Bottom] != tablePadding)
        cf.setBottomPadding(px(key.pad[Bottom]));
    if (key.pad[Left] != tablePadding)
        cf.setLeftPadding(px(key.pad[Left]));
    if (key.pad[Right] != tablePadding)
        cf.setRightPadding(px(key.pad[Right]));
    if (QColor shade = color(key.shade); shade.isValid())
        cf.setBackground(shade);
    if (key.valign == 1)
        cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (key.valign == 2)
        cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
    auto border = [&](const Border& bd, auto setWidth, auto setBrush, auto setStyle) {
        if (!bd.on)
            return;
        (cf.*setWidth)(px(ruleWidth(bd)));
        if (QColor col = color(bd.color); col.isValid() && col != QColor(Qt::black))
            (cf.*setBrush)(col);
        (cf.*setStyle)(QTextFrameFormat::BorderStyle_Solid);
    };
    border(key.border[Top], &QTextTableCellFormat::setTopBorder, &QTextTableCellFormat::setTopBorderBrush,
           &QTextTableCellFormat::setTopBorderStyle);
    border(key.border[Bottom], &QTextTableCellFormat::setBottomBorder, &QTextTableCellFormat::setBottomBorderBrush,
           &QTextTableCellFormat::setBottomBorderStyle);
    border(key.border[Left], &QTextTableCellFormat::setLeftBorder, &QTextTableCellFormat::setLeftBorderBrush,
           &QTextTableCellFormat::setLeftBorderStyle);
    border(key.border[Right], &QTextTableCellFormat::setRightBorder, &QTextTableCellFormat::setRightBorderBrush,
           &QTextTableCellFormat::setRightBorderStyle);
    return cf;
}

void Parser::insertRuns(QTextCursor& cur, const Para& p, QTextDocument& doc)
{
    for (const Run& r : p.runs) {
        if (r.image >= 0) {
            const QString name = QStringLiteral("rtfpicture:%1").arg(r.image);
            doc.addResource(QTextDocument::ImageResource, QUrl(name), m_images[size_t(r.image)]);
            QTextImageFormat img;
            img.setName(name);
            img.setWidth(px(r.width));
            img.setHeight(px(r.height));
            cur.insertImage(img);
        } else {
            cur.insertText(r.text, charFormat(r.props));
        }
    }
}

// The widest rule drawn along the top (or bottom) of `row`'s cells; 0 when none.
int rowRule(const Row& row, size_t cols, bool top)
{
    int widest = 0;
    for (size_t c = 0; c < cols && c < row.def.cells.size(); ++c)
        widest = std::max(widest, ruleWidth(top ? row.def.cells[c].top : row.def.cells[c].bottom));
    return widest;
}

std::vector<TableRow> Parser::ownRows(const Table& t, int firstRow, int rows, size_t cols,
                                      const std::vector<CellFormatKey>& keys, const QTextDocument& doc) const
{
    // The column boxes as Qt's table places them: from the row's left edge,
    // widths from the first row's cell edges, the table aligned in the body.
    const RowDef& def = t.rows.front().def;
    if (cols > def.cells.size())
        return {};
    std::vector<double> x(cols), w(cols);
    double tableWidth = std::max(0, def.left);
    int edge = def.left;
    for (size_t c = 0; c < cols; ++c) {
        x[c] = tableWidth;
        w[c] = std::max(1, def.cells[c].right - edge);
        edge = def.cells[c].right;
        tableWidth += w[c];
    }
    const double bodyWidth = doc.pageSize().width();
    if (tableWidth > bodyWidth)
        return {}; // Qt breaks the words of a table too wide for the page anywhere
    double shift = 0;
    if (def.align == 2)
        shift = bodyWidth - tableWidth;
    else if (def.align == 1)
        shift = std::floor((bodyWidth - tableWidth) / 2 * 64) / 64;

    std::vector<TableRow> out(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const Row& row = t.rows[size_t(firstRow + r)];
        TableRow& laid = out[size_t(r)];
        laid.cells.resize(cols);
        for (size_t c = 0; c < cols; ++c) {
            RowCell& cell = laid.cells[c];
            // A cell without a paragraph stays empty, in the document's font.
            const size_t paras = c < row.cells.size() ? row.cells[c].paras.size() : 0;
            if (paras > 1)
                return {};
            cell.font = doc.defaultFont();
            if (paras == 1) {
                const Para& p = row.cells[c].paras.front();
                cell.font = charFormat(p.runs.empty() ? p.mark : p.runs.front().props).font().resolve(doc.defaultFont());
                const ParaProps& props = p.props;
                if (p.pageBreakBefore || props.pageBreakBefore || props.sb || props.sa || props.sl)
                    return {};
                for (const Border& b : props.borders)
                    if (b.on)
                        return {};
                for (const Run& run : p.runs) {
                    if (run.image >= 0)
                        return {};
                    if (run.text.isEmpty())
                        continue;
                    cell.formats.append({int(cell.text.size()), int(run.text.size()), charFormat(run.props)});
                    cell.text += run.text;
                }
                if (cell.text.isRightToLeft())
                    return {};
                cell.paragraph = blockFormat(p);
            }
            const CellFormatKey& key = keys[size_t(r) * cols + c];
            for (int side = 0; side < 4; ++side) {
                cell.rule[side] = ruleWidth(key.border[side]);
                if (cell.rule[side] > 0)
                    cell.ruleColour[side] = color(key.border[side].color);
                cell.pad[side] = key.pad[side] + cell.rule[side];
            }
            // A top rule left to the row above comes back where the row
            // starts a page.
            if (c < row.def.cells.size() && row.def.cells[c].top.on && !key.border[Top].on) {
                cell.lead = ruleWidth(row.def.cells[c].top);
                cell.leadColour = color(row.def.cells[c].top.color);
                laid.lead = std::max(laid.lead, cell.lead);
            }
            cell.shade = color(key.shade);
            cell.valign = key.valign;
            cell.left = shift + x[c];
            cell.width = w[c];
            if (!TableRows::measure(cell, doc))
                return {};
            laid.height = std::max(laid.height,
                                   std::floor(cell.contentHeight + cell.pad[Top] + cell.pad[Bottom] + 0.5));
        }
        // A row height of its own: at least, or (negative) exactly that
        // high, its text cut off at the row's end.
        if (row.def.height < 0) {
            laid.height = -row.def.height;
            laid.clip = true;
        } else {
            laid.height = std::max(laid.height, double(row.def.height));
        }
    }
    return out;
}

void Parser::build(Flow& f, QTextDocument& doc, bool ownRowsWanted)
{
    doc.setUndoRedoEnabled(false);
    QTextCursor cur(&doc);
    // One edit block: the layout hears of the whole content once, instead of
    // laying the document out again after every insertion.
    QTextCursor editBlock(&doc);
    editBlock.beginEditBlock();
    bool freshBlock = true; // the cursor stands in an empty block nobody has used
    bool afterTable = false; // the cursor stands in the empty block after a Qt table
    bool ownRowAbove = false; // the block above is a row laid out by the reader
    bool behindTable = false; // the cursor stands in the block behind a Qt table
    // Blocks whose height is set, not taken from their text: a row's, a joint's.
    QTextCharFormat tiny;
    tiny.setFontPointSize(1);
    for (size_t bi = 0; bi < f.blocks.size(); ++bi) {
        const Block& b = f.blocks[bi];
        if (const Para* p = std::get_if<Para>(&b)) {
            // Paragraphs in a row with the same borders and indents stand in
            // one box, as word processors draw them.
            auto sameBox = [&](size_t other) {
                const Para* o = other < f.blocks.size() ? std::get_if<Para>(&f.blocks[other]) : nullptr;
                if (!o || o->props.li != p->props.li || o->props.ri != p->props.ri)
                    return false;
                bool any = false;
                for (int side = 0; side < 4; ++side) {
                    if (!(o->props.borders[side] == p->props.borders[side]))
                        return false;
                    any = any || p->props.borders[side].on;
                }
                return any;
            };
            const bool joinAbove = bi > 0 && sameBox(bi - 1);
            const Para* prev = bi > 0 ? std::get_if<Para>(&f.blocks[bi - 1]) : nullptr;
            const bool nextIsPara = bi + 1 < f.blocks.size() && std::holds_alternative<Para>(f.blocks[bi + 1]);
            // Word processors add the space after a paragraph to the space
            // before the next one, where Qt's layout takes the larger: the
            // sum stands above the lower paragraph (over the upper one's
            // bottom rule, which its bottom margin holds).  After a page
            // break only the space before counts.
            int above = p->props.sb;
            if (prev && !p->pageBreakBefore && !p->props.pageBreakBefore)
                above += prev->props.sa + (joinAbove ? 0 : borderExtent(prev->props, Bottom));
            const QTextBlockFormat format =
                blockFormat(*p, joinAbove, sameBox(bi + 1), above, nextIsPara ? 0 : p->props.sa);
            if (bi == 0 && format.topMargin() > 0) {
                // Qt's layout leaves out the top margin of a frame's first
                // block; the word processor puts the space before the
                // document's first paragraph.  An empty block of no height
                // comes first.
                QTextBlockFormat spacer;
                spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
                spacer.setProperty(SpacerProperty, true);
                if (freshBlock)
                    cur.setBlockFormat(spacer);
                else
                    cur.insertBlock(spacer);
                cur.setBlockCharFormat(tiny);
                freshBlock = false;
            }
            // The layout gives the block behind a table no line of its own
            // when it stays empty: an empty paragraph there (a blank line
            // under a table) gets a block after it.
            if (freshBlock && !(behindTable && p->runs.empty()))
                cur.setBlockFormat(format);
            else
                cur.insertBlock(format);
            ownRowAbove = false;
            behindTable = false;
            cur.setBlockCharFormat(charFormat(p->runs.empty() ? p->mark : p->runs.front().props));
            insertRuns(cur, *p, doc);
            freshBlock = false;
            continue;
        }
        const Table& t = std::get<Table>(b);
        // The layout drops the space after the paragraph above a table and
        // the space before the one below it: the table keeps them instead.
        const Para* above = bi > 0 ? std::get_if<Para>(&f.blocks[bi - 1]) : nullptr;
        const Para* below = bi + 1 < f.blocks.size() ? std::get_if<Para>(&f.blocks[bi + 1]) : nullptr;
        size_t cols = 0;
        for (const Row& r : t.rows)
            cols = std::max({cols, r.cells.size(), r.def.cells.size()});
        if (cols == 0)
            continue;
        cols = std::min<size_t>(cols, 63);
        const int allRows = int(std::min<size_t>(t.rows.size(), 100000));
        // Qt lays long tables out in time that grows faster than their length:
        // a long table is built as a stack of short ones joined by blocks of
        // no height, which looks the same and pages the same.
        for (int firstRow = 0; firstRow < allRows; firstRow += kRowsPerPiece) {
        const int rows = std::min(kRowsPerPiece, allRows - firstRow);
        const RowDef& def = t.rows.front().def;
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setLeftMargin(px(std::max(0, def.left)));
        tf.setAlignment(def.align == 1 ? Qt::AlignHCenter : def.align == 2 ? Qt::AlignRight : Qt::AlignLeft);
        if (firstRow == 0 && above)
            tf.setTopMargin(px(above->props.sa));
        if (firstRow + rows == allRows && below)
            tf.setBottomMargin(px(below->props.sb));
        QList<QTextLength> widths;
        int left = def.left;
        for (size_t c = 0; c < cols; ++c) {
            if (c < def.cells.size()) {
                widths.append(QTextLength(QTextLength::FixedLength, px(std::max(1, def.cells[c].right - left))));
                left = def.cells[c].right;
            } else {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        tf.setColumnWidthConstraints(widths);
        // Where two pieces meet, each would draw the rule of its edge (the
        // upper one its bottom rule, the lower one its top rule) and take its
        // width; one table draws the wider of them once (of equal ones the
        // upper row's, as between the rows of a piece, so that the lower row
        // is the one that draws it again where it starts a page).  The
        // narrower one is left out.
        auto upperWins = [&](int upper) {
            return rowRule(t.rows[size_t(upper)], cols, false) >= rowRule(t.rows[size_t(upper + 1)], cols, true);
        };
        const bool dropTop = firstRow > 0 && upperWins(firstRow - 1);
        const bool dropBottom = firstRow + rows < allRows && !upperWins(firstRow + rows - 1);
        std::vector<CellFormatKey> keys(size_t(rows) * cols);
        bool merged = false;
        for (int r = 0; r < rows; ++r) {
            const Row& row = t.rows[size_t(firstRow + r)];
            for (size_t c = 0; c < cols; ++c) {
                const CellDef cd = c < row.def.cells.size() ? row.def.cells[c] : CellDef();
                CellFormatKey& key = keys[size_t(r) * cols + c];
                for (int side = 0; side < 4; ++side)
                    key.pad[side] = cellPadding(row.def, cd, Side(side));
                key.shade = cd.shade;
                key.valign = cd.valign;
                key.border[Top] = cd.top;
                key.border[Left] = cd.left;
                key.border[Bottom] = cd.bottom;
                key.border[Right] = cd.right_;
                key.border[Top].on = key.border[Top].on && !(r == 0 && dropTop);
                key.border[Bottom].on = key.border[Bottom].on && !(r == rows - 1 && dropBottom);
                merged = merged || cd.hFirst || cd.hCont || cd.vFirst || cd.vCont;
            }
        }
        if (!merged)
            shareRules(keys, rows, cols);
        if (ownRowsWanted && !merged) {
            std::vector<TableRow> own = ownRows(t, firstRow, rows, cols, keys, doc);
            if (!own.empty()) {
                TableRows* store = TableRows::of(doc);
                if (!store)
                    store = new TableRows(&doc);
                // The rule the next piece's first row leaves to this piece's last.
                const bool nextPiece = firstRow + rows < allRows;
                const double nextLead =
                    nextPiece && upperWins(firstRow + rows - 1) ? rowRule(t.rows[size_t(firstRow + rows)], cols, true) : 0;
                for (size_t i = 0; i < own.size(); ++i) {
                    TableRow& row = own[i];
                    // Word processors draw a row's top rule again, and take
                    // its width, where the row starts a page; in the page's
                    // flow it is the bottom rule of the row above.  The
                    // row's block holds the rule above the row and overlaps
                    // the block above by it: negative margins, which the
                    // layout takes in its own units (twips) where it scales
                    // positive ones.
                    if (!ownRowAbove)
                        row.lead = 0;
                    const double below = i + 1 < own.size() ? own[i + 1].lead : nextLead;
                    QTextBlockFormat format;
                    format.setLineHeight(px(row.height + row.lead), QTextBlockFormat::FixedHeight);
                    if (row.lead > 0)
                        format.setTopMargin(-row.lead);
                    if (below > 0)
                        format.setBottomMargin(-below);
                    format.setProperty(TableRowProperty, store->count());
                    if (freshBlock || afterTable)
                        cur.setBlockFormat(format);
                    else
                        cur.insertBlock(format);
                    cur.setBlockCharFormat(tiny);
                    freshBlock = afterTable = false;
                    ownRowAbove = true;
                    row.block = cur.block().blockNumber();
                    store->append(std::move(row));
                }
                continue;
            }
        }
        // The padding most sides have is the table's; cells name only others.
        std::map<int, int> paddings;
        for (const CellFormatKey& key : keys)
            for (int pad : key.pad)
                ++paddings[pad];
        const int commonPadding =
            std::max_element(paddings.begin(), paddings.end(), [](auto& a, auto& b) { return a.second < b.second; })
                ->first;
        // Without merged cells the rules are already shared out between
        // neighbours, so each cell draws only its own; Qt's collapsing of
        // rules looks up the neighbours of every cell edge many times over
        // and takes a third of the layout.
        tf.setBorderCollapse(merged);
        tf.setCellPadding(px(commonPadding));
        if (!freshBlock) {
            QTextBlockFormat joint;
            if (firstRow > 0) {
                joint.setLineHeight(0, QTextBlockFormat::FixedHeight);
                cur.insertBlock(joint, tiny);
            } else {
                cur.insertBlock();
            }
        }
        QTextTable* table = cur.insertTable(rows, int(cols), tf);
        ownRowAbove = false;
        std::vector<int> vStart(cols, -1);
        // Cells of a column mostly repeat the one above: its format is taken
        // again, instead of built anew.
        std::vector<std::pair<CellFormatKey, QTextTableCellFormat>> columnFormats(
            cols, {CellFormatKey(), cellFormat(CellFormatKey(), commonPadding)});
        for (int r = 0; r < rows; ++r) {
            const Row& row = t.rows[size_t(firstRow + r)];
            int hStart = -1;
            for (size_t c = 0; c < cols; ++c) {
                QTextTableCell cell = table->cellAt(r, int(c));
                const CellDef cd = c < row.def.cells.size() ? row.def.cells[c] : CellDef();
                const CellFormatKey& key = keys[size_t(r) * cols + c];
                if (!(columnFormats[c].first == key))
                    columnFormats[c] = {key, cellFormat(key, commonPadding)};
                cell.setFormat(columnFormats[c].second);
                if (c < row.cells.size()) {
                    QTextCursor cc = cell.firstCursorPosition();
                    const std::vector<Para>& paras = row.cells[c].paras;
                    for (size_t i = 0; i < paras.size(); ++i) {
                        // In a cell too the spaces between paragraphs add up.
                        const Para& p = paras[i];
                        const int above = p.props.sb + (i > 0 ? paras[i - 1].props.sa : 0);
                        const QTextBlockFormat format =
                            blockFormat(p, false, false, above, i + 1 < paras.size() ? 0 : p.props.sa);
                        if (i == 0)
                            cc.setBlockFormat(format);
                        else
                            cc.insertBlock(format);
                        // (Merged: the cell's format is its first block's character format.)
                        cc.mergeBlockCharFormat(charFormat(p.runs.empty() ? p.mark : p.runs.front().props));
                        insertRuns(cc, p, doc);
                    }
                }
                // Merged cells: a first cell and the continuing cells after or below it.
                if (cd.hFirst)
                    hStart = int(c);
                else if (!cd.hCont)
                    hStart = -1;
                if (cd.hCont && hStart >= 0)
                    table->mergeCells(r, hStart, 1, int(c) - hStart + 1);
                if (cd.vFirst)
                    vStart[c] = r;
                else if (!cd.vCont)
                    vStart[c] = -1;
                if (cd.vCont && vStart[c] >= 0)
                    table->mergeCells(vStart[c], int(c), r - vStart[c] + 1, 1);
            }
        }
        cur = QTextCursor(&doc);
        cur.movePosition(QTextCursor::End);
        freshBlock = false;
        afterTable = true;
        }
        // After a Qt table the cursor stands in the empty block that follows
        // it; after rows of our own, in the last row's block.
        freshBlock = afterTable;
        behindTable = afterTable;
        afterTable = false;
    }
    editBlock.endEditBlock();
}

// Page breaks as word processors make them, where Qt's layout differs:
//  - A block that the page's end pushes onto the next page starts at that
//    page's top, without the space above it.  Qt's layout drops the space
//    too, unless the space alone reaches past the page's end: then the
//    block starts that far down the next page.  Such a block gets a space
//    that ends where the page ends (the layout then moves it to the next
//    page's top).
//  - A paragraph kept with the next block (a heading) goes to the next
//    page with it, there without its space before.
// Each change lays out the rest of the document again; there are seldom
// more than a few.
void breakPagesAsWordProcessors(QTextDocument& doc)
{
    const double page = doc.pageSize().height();
    if (!(page > 0))
        return;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QTextFrame* root = doc.rootFrame();
    const TableRows* rows = TableRows::of(doc);
    auto inRoot = [&](const QTextBlock& b) { return QTextCursor(b).currentFrame() == root; };
    auto pageOf = [&](double y) { return std::floor(y / page); };
    // Where the block's first line (or row) stands.
    auto firstLineTop = [&](const QTextBlock& b) {
        if (rows && rows->rowOf(b))
            return rows->rowTop(doc, b);
        const QTextLayout* tl = b.layout();
        const double top = layout->blockBoundingRect(b).top();
        return tl && tl->lineCount() > 0 ? top + tl->lineAt(0).y() : top;
    };
    QTextBlock prev;
    for (QTextBlock block = doc.begin(); block.isValid(); prev = block, block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (format.boolProperty(KeepWithNextProperty) && !(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
            const QTextBlock next = block.next();
            const QRectF r = layout->blockBoundingRect(block);
            const QTextLayout* tl = block.layout();
            if (next.isValid() && tl && tl->lineCount() > 0) {
                const double first = r.top() + tl->lineAt(0).y();
                const double last = r.top() + tl->lineAt(tl->lineCount() - 1).y();
                const bool atPageTop = first - pageOf(first) * page < 0.5;
                if (!atPageTop && pageOf(last) < pageOf(firstLineTop(next)) && inRoot(block) && inRoot(next)) {
                    QTextBlockFormat moved = format;
                    moved.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    moved.setTopMargin(0);
                    QTextCursor(block).setBlockFormat(moved);
                    continue;
                }
            }
        }
        if (!prev.isValid())
            continue;
        const QTextBlockFormat prevFormat = prev.blockFormat();
        const double margin = std::max(format.topMargin(), prevFormat.bottomMargin());
        if (!(margin > 0) || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            continue;
        const double prevBottom = layout->blockBoundingRect(prev).bottom();
        const double top = layout->blockBoundingRect(block).top();
        const double pageTop = pageOf(top) * page;
        // The space crosses a page's end when the upper block ends on an
        // earlier page than the lower one starts, and the lower one does
        // not start at its page's top.
        if (!(pageTop > prevBottom - 0.5) || top - pageTop < 0.5 || !inRoot(block) || !inRoot(prev))
            continue;
        // The margins' layout unit: a 96th of an inch on the twip device.
        const double space = (pageTop - prevBottom) / 15.0;
        QTextBlockFormat lower = format;
        lower.setTopMargin(space);
        QTextCursor(block).setBlockFormat(lower);
        if (prevFormat.bottomMargin() > space) {
            QTextBlockFormat upper = prevFormat;
            upper.setBottomMargin(space);
            QTextCursor(prev).setBlockFormat(upper);
        }
    }
}

} // namespace

QPaintDevice* twipDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(1440.0 / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

void drawParagraphBorders(QPainter& painter, const QTextDocument& doc, const QRectF& clip)
{
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat f = block.blockFormat();
        double width[4] = {}, space[4] = {};
        QColor colour[4];
        bool any = false;
        for (int side = 0; side < 4; ++side) {
            if (!f.hasProperty(BorderProperty + side * 4))
                continue;
            width[side] = f.intProperty(BorderProperty + side * 4);
            colour[side] = f.colorProperty(BorderProperty + side * 4 + 1);
            space[side] = f.intProperty(BorderProperty + side * 4 + 2);
            any = true;
        }
        const QTextLayout* tl = block.layout();
        if (!any || !tl || tl->lineCount() == 0)
            continue;
        const QRectF lines = layout->blockBoundingRect(block);
        if (clip.isValid() && (lines.bottom() + space[Bottom] + width[Bottom] < clip.top() ||
                               lines.top() - space[Top] - width[Top] > clip.bottom()))
            continue;
        // The paragraph's text column: from its left indent (or the first
        // line's, when that hangs out) to its right indent.
        const double origin = lines.left() - tl->boundingRect().left();
        const QTextLine last = tl->lineAt(tl->lineCount() - 1);
        const double left = origin + f.leftMargin() + std::min(0.0, f.textIndent());
        const double right = origin + last.x() + last.width();
        double top = lines.top() - space[Top] - width[Top];
        if (f.boolProperty(BorderJoinedProperty) && block.previous().isValid())
            top = std::min(top, layout->blockBoundingRect(block.previous()).bottom());
        const double bottom = lines.bottom() + space[Bottom] + width[Bottom];
        const double outerLeft = left - (width[Left] > 0 ? space[Left] + width[Left] : 0);
        const double outerRight = right + (width[Right] > 0 ? space[Right] + width[Right] : 0);
        painter.save();
        painter.setPen(Qt::NoPen);
        if (width[Top] > 0)
            painter.fillRect(QRectF(outerLeft, top, outerRight - outerLeft, width[Top]), colour[Top]);
        if (width[Bottom] > 0)
            painter.fillRect(QRectF(outerLeft, bottom - width[Bottom], outerRight - outerLeft, width[Bottom]),
                             colour[Bottom]);
        if (width[Left] > 0)
            painter.fillRect(QRectF(outerLeft, top, width[Left], bottom - top), colour[Left]);
        if (width[Right] > 0)
            painter.fillRect(QRectF(outerRight - width[Right], top, width[Right], bottom - top), colour[Right]);
        painter.restore();
    }
}

RtfContent readRtf(const QByteArray& rtf, RowLayout rowLayout)
{
    if (!rtf.startsWith("{\\rtf")) {
        RtfContent out;
        out.body = std::make_unique<QTextDocument>();
        out.body->setDocumentMargin(0);
        out.body->setPageSize(QSizeF(out.page.bodyWidth(), out.page.bodyHeight()));
        out.body->documentLayout()->setPaintDevice(twipDevice());
        out.body->setPlainText(QString::fromLatin1(rtf));
        return out;
    }
    Parser parser(rtf, rowLayout);
    return parser.run();
}

} // namespace richtext
