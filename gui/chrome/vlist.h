#pragma once
// VList, the virtual list box: shows a list of any length while holding one
// page of it. Its owner keeps the items and is asked for them one at a time
// (first, last, the one after or before an item, the one with a key) as the
// user scrolls. The selection, scrolling and the keyboard work across the
// whole list; the vertical bar shows a position from 0 to 100 percent.
//
// Index mode: the owner knows the count, items are known by their position.
// Value mode (style ValueMode, or an owner that cannot count): items are known
// by their 32-bit values, which must be unique. "Key" below means the index in
// index mode and the value in value mode.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QPainter;
class QScrollBar;
class QTimer;

namespace tarvelo::gui {

class TemplateDialog;
struct ControlDef;

// Creation styles: the old list-box bits, so templates can give them as numbers.
namespace vlist {
inline constexpr quint32 Notify = 0x0001;            // list notifications go to the owner
inline constexpr quint32 NoRedraw = 0x0004;
inline constexpr quint32 OwnerDrawFixed = 0x0010;    // the owner draws the items
inline constexpr quint32 HasStrings = 0x0040;        // owner-drawn items still carry text
inline constexpr quint32 UseTabStops = 0x0080;
inline constexpr quint32 NoIntegralHeight = 0x0100;  // height not trimmed to whole lines
inline constexpr quint32 WantKeyboardInput = 0x0400; // keys offered to the owner first
inline constexpr quint32 ExtendedSelection = 0x0800;
inline constexpr quint32 DisableNoScroll = 0x1000;   // unneeded bars disabled, not hidden
inline constexpr quint32 ThreeD = 0x4000;            // sunken frame, button-face colours
inline constexpr quint32 ValueMode = 0x8000;
inline constexpr quint32 HorizontalScrollBar = 0x00100000;
inline constexpr quint32 Border = 0x00800000;

// Codes of VListOwner::listNotify (the old list-box notification codes).
inline constexpr int SelChange = 1;
inline constexpr int DoubleClick = 2;
inline constexpr int SelCancel = 3;
inline constexpr int SetFocus = 4;
inline constexpr int KillFocus = 5;
} // namespace vlist

enum class VListMove { First = 0x65E, Previous = 0x65F, Next = 0x660, Last = 0x661, Item = 0x662 };

// An item as the owner describes it.
struct VListItem {
    qint32 value = 0;  // the item's data value
    qint32 index = -1; // its position in the list; -1 when not known (value mode)
    QString text;
};

// A text search: where to start and what to find; how texts compare is the
// owner's choice.
struct VListFind {
    qint32 value = 0;
    qint32 index = -1;
    QString text;
};

struct VListDrawItem {
    QRect rect;  // in the list's own coordinates
    int line = -1;
    qint32 key = -1;
    qint32 value = 0;
    QString text;
    bool selected = false;
    bool focused = false;
    bool enabled = true;
};

// The owner keeps the items. Every answer describes one item or says there
// is none (std::nullopt); the control never holds more than a page of them.
class VListOwner {
public:
    virtual ~VListOwner() = default;

    // Number of items; std::nullopt when it is not known (puts the control
    // in value mode).
    virtual std::optional<qint32> vlistCount(int controlId) = 0;
    virtual std::optional<VListItem> vlistFirst(int controlId) = 0;
    virtual std::optional<VListItem> vlistLast(int controlId) = 0;
    // The item after / before the reference (its value; its index or -1).
    virtual std::optional<VListItem> vlistNext(int controlId, const VListItem& item) = 0;
    virtual std::optional<VListItem> vlistPrevious(int controlId, const VListItem& item) = 0;
    virtual std::optional<VListItem> vlistByKey(int controlId, qint32 key) = 0;
    // Value mode only: an item at about percent (0 to 100) of the list.
    virtual std::optional<VListItem> vlistByProportion(int controlId, int percent);
    virtual std::optional<qint32> vlistValue(int controlId, qint32 key);
    virtual std::optional<QString> vlistText(int controlId, qint32 key);
    virtual int vlistTextLength(int controlId, qint32 key); // -1 for no such item
    virtual std::optional<VListItem> vlistFindText(int controlId, const VListFind& find);
    virtual std::optional<VListItem> vlistFindTextSecond(int controlId, const VListFind& find);

    // The item with that key has left the page (scrolled off or dropped).
    virtual void vlistItemLeftPage(int controlId, qint32 key) {}
    // The whole page was emptied; comes before every reload.
    virtual void vlistPageEmptied(int controlId) {}
    // With the Notify style: vlist::SelChange, DoubleClick, SetFocus, KillFocus.
    virtual void vlistNotify(int controlId, int code) {}

    // Owner-drawn items (OwnerDrawFixed): the line height, asked once, and
    // each line's drawing.
    virtual std::optional<int> vlistMeasureItem(int controlId) { return std::nullopt; }
    virtual void vlistDrawItem(int controlId, QPainter& painter, const VListDrawItem& item) {}
    // With WantKeyboardInput: true when the owner has handled the key.
    virtual bool vlistKeyPressed(int controlId, QKeyEvent* event) { return false; }
};

class VList : public QWidget {
    Q_OBJECT
public:
    VList(int controlId, quint32 style, QWidget* parent = nullptr);
    ~VList() override;

    // The owner defaults to the parent widget when that is a VListOwner.
    void setOwner(VListOwner* owner);
    VListOwner* owner() const;
    int controlId() const { return id_; }
    quint32 style() const { return style_; }
    bool isValueMode() const { return valueMode_; }

    // Asks the count, loads the first page, clears the selection.
    void initialise();
    // Empties the page and starts again as initialise does.
    void reset();
    // Asks the count again and reloads the page from its first item;
    // false when the owner no longer knows it.
    bool updatePage();

    // Moves the selection; key -1 clears it. False when there is no such
    // item (or the selection was cleared).
    bool select(VListMove move, qint32 key = 0);
    void clearSelection();
    // The selected item's key, -1 for none; it survives scrolling off the
    // page. (In value mode an item whose value is -1 cannot be selected.)
    qint32 selection() const { return selection_; }
    bool isSelectionOffPage() const { return selection_ != -1 && current_ < 0; }
    // In extended selection, the keys of the selected lines of the page.
    QList<qint32> selectedKeys() const;

    // -1 when unknown.
    qint32 count() const { return total_ < 0 ? -1 : total_; }
    int lines() const { return lines_; }
    // Index mode: the top index; value mode: the first line's value (-1 empty).
    qint32 top() const;
    // Makes that item the first line; false when the owner does not know it.
    bool setTop(qint32 key);
    // Scroll by n + lines lines (0 = a page, -1 = a page less one line);
    // returns the lines scrolled.
    int scrollDown(int n);
    int scrollUp(int n);

    std::optional<QString> itemText(qint32 key) const;
    int itemTextLength(qint32 key) const;
    std::optional<qint32> itemValue(qint32 key) const;
    // Only for an item on the page.
    bool setItemValue(qint32 key, qint32 value);
    // In the control's coordinates; only for an item on the page.
    std::optional<QRect> itemRect(qint32 key) const;

    // Select text finds with the second form and selects the item; all three
    // return the found key or -1.
    qint32 selectText(const VListFind& find);
    qint32 findText(const VListFind& find) const;
    qint32 findTextSecond(const VListFind& find) const;

    void setItemHeight(int pixels);
    int itemHeight() const { return lineHeight_; }
    int horizontalExtent() const { return extent_; }
    void setHorizontalExtent(int pixels);

    // Tab stops for UseTabStops, from the text's left edge; past the last
    // one the distance between the last two repeats. None: every 32 units.
    void setTabStops(QList<int> pixels);
    void setTabStopsInDialogUnits(const QList<int>& units);
    static int dialogUnitsToPixels(int units, const QFont& font);
    // The first stop right of x; owner-drawn items use it for the same columns.
    int nextTabStop(int x) const;

    // Counted: redrawing stops at the first false and resumes, with a full
    // repaint, when every false has had its true.
    void setRedraw(bool on);

    // The page.
    int pageSize() const { return int(page_.size()); }
    qint32 keyAt(int line) const;
    QString lineText(int line) const;
    int currentLine() const { return current_; }
    // Line at a point of listBox(), -1 below the last line.
    int lineAt(QPoint pos) const;

    // The inner list: paints the lines and takes the focus and the mouse.
    QWidget* listBox() const;
    QScrollBar* verticalBar() const { return vbar_; }
    QScrollBar* horizontalBar() const { return hbar_; }
    bool isVerticalBarShown() const { return vbarShown_; }
    bool isHorizontalBarShown() const { return hbarShown_; }
    // The control's height for n whole lines with the current bars and frame.
    int heightForLines(int n) const;

    // Style names of the dialog templates ("notify", "3d", ...) or numbers.
    static quint32 styleFromNames(const QStringList& names);

    // Delay between two auto-scroll steps while the button is held.
    static constexpr int kAutoScrollMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class VListBox;
    struct Line {
        qint32 value = 0;
        QString text;
        bool marked = false; // extended selection
    };

    // The page and the owner's answers.
    void askCount();
    VListItem reference(int line) const;
    int lineOfKey(qint32 key) const;
    qint32 foundKey(const std::optional<VListItem>& item) const;
    bool loadFirstPage();
    bool loadLastPage();
    bool loadPageAt(qint32 key);
    bool loadPageAtProportion(int percent);
    bool reloadFromFirstLine();
    void emptyPage();
    void fillDown();
    void fillUp();
    void appendItem(const VListItem& item);
    void prependItem(const VListItem& item);
    void removeLine(int line);
    void noteAddedLine(int line);
    bool scrollDownOne();
    bool scrollUpOne();
    int scrollLines(int n);
    void pageChanged();

    // Selection and input.
    void setCaret(int line, bool notifyOwner);
    void setCurrentLine(int line, bool notifyOwner);
    bool keyMove(int key);
    void notify(int code);
    void mousePressOnList(QMouseEvent* event);
    void mouseMoveOnList(QMouseEvent* event);
    void mouseReleaseOnList(QMouseEvent* event);
    void autoScrollStep();
    void wheelOnList(QWheelEvent* event);
    void keyOnList(QKeyEvent* event);

    // Painting.
    void applyColours();
    void paintList(QPainter& painter, const QRect& exposed);
    void drawLineText(QPainter& painter, const QRect& rect, const QString& text) const;
    void repaintList();

    // Geometry and bars.
    int frameWidth() const;
    int barExtent() const;
    void measureLineHeight();
    void placeChildren();
    void layoutChildren();
    void fitPageToLines();
    void updateBars();
    void verticalAction(int action);
    void thumbReleased(int percent);

    int id_;
    quint32 style_;
    VListOwner* owner_ = nullptr;
    bool measured_ = false;
    std::optional<int> itemHeightSet_;

    QWidget* box_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    bool vbarShown_ = false;
    bool hbarShown_ = false;
    bool extentSet_ = false;
    bool laying_ = false;
    int requestedHeight_ = 0;
    int trimmedHeight_ = -1;
    bool relayout_ = false;
    QTimer* autoScroll_ = nullptr;
    bool buttonDown_ = false;
    int mouseY_ = 0;
    int wheelDelta_ = 0;
    int anchor_ = -1;

    int lineHeight_ = 1;
    int lines_ = 0;
    int fittedLines_ = 0;
    std::vector<Line> page_;
    qint32 top_ = 0;
    qint32 total_ = -2; // -2 not yet asked, -1 unknown
    bool valueMode_ = false;
    bool hasText_ = true;
    qint32 selection_ = -1;
    int current_ = -1;
    int redraw_ = 1;
    int extent_ = 0;
    bool dying_ = false;
    QList<int> tabStops_;
};

// Lets dialog templates make controls of class "VList"; once is enough, a
// second call changes nothing.
bool registerVListClass();

} // namespace tarvelo::gui
