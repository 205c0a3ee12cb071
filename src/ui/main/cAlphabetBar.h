#pragma once
// The alphabet bar of the main window: "All", "#" and the letters A to Z as
// a row of labels that filter the collection by the first letter of a
// field. Letters no value starts with are drawn dim and take no clicks.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;

class TAlphabetBar : public QWidget {
    Q_OBJECT
public:
    // Label codes: 0 "All", 35 "#", 65..90 the letters.
    static constexpr int kAll = 0;
    static constexpr int kOther = 35;
    static constexpr int kLabelCount = 28;

    explicit TAlphabetBar(QWidget* parent = nullptr);

    // The labels are made on the first call; "All" takes the text given.
    void BuildLabels(const QString& allText);
    bool HasLabels() const { return !mLabels.empty(); }
    QLabel* Label(int code) const;
    const std::vector<QLabel*>& Labels() const { return mLabels; }
    QWidget* LeftPanel() const { return mLeft; }

    // The bar's bucket of a value's text: its first character in US-ASCII,
    // upper case, when that is a letter A..Z; kOther for anything else; -1
    // for an empty text.
    static int FirstLetterCode(const QString& text);

    // Left edges and widths of the labels over the width: "All" a twentyfifth
    // less 2, the others sharing the rest; each width rounded against the
    // running ideal position, so the rounding errors never add up and the
    // last label ends at the width.
    struct TGeometry {
        int left;
        int width;
    };
    static std::vector<TGeometry> LabelGeometry(int width, int count = kLabelCount);

    // Which labels are lit (code -> present), the selected code and the look.
    void SetPresent(const std::array<bool, 128>& present);
    bool IsPresent(int code) const;
    void SetSelected(int code) { mSelected = code; }
    int Selected() const { return mSelected; }
    void SetDarkSkin(bool dark) { mDark = dark; }
    // Colours and cursors as the presence and selection say.
    void Paint();
    // The labels over the left panel's width.
    void LayoutLabels();

    // The colours of a label: present or not, selected or not, in a look.
    struct TColors {
        QColor border;
        QColor text;
        QColor background;
    };
    static TColors ColorsOf(bool present, bool selected, bool dark);

signals:
    void LetterClicked(int code);
    void MenuRequested(const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* mLeft = nullptr;
    std::vector<QLabel*> mLabels;
    std::array<bool, 128> mPresent{};
    int mSelected = kAll;
    bool mDark = false;
};
