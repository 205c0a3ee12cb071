#pragma once
// The Options dialog. Its pages and controls are made at run time from a
// table of option rows: each row names its page in the category tree, the
// kind of control, the settings property the control shows and its
// captions. Controls are bound to the settings through an explicit table of
// property names and accessors, matched without regard to case; a name
// without an entry (buttons, labels) binds nothing. Two pages are fixed:
// the sort-title articles and the automatic capitalisation rules.
#include "services/cLangTable.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cFormTranslator.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The columns of an option row.
enum TMetaDataKeys : int {
    mkFrameIdx, mkFrameKey, mkProperty, mkOptionType, mkUpdateInterfaceMethod, mkMainLevel, mkSubLevel,
    mkImageIndex, mkMethod, mkGroup, mkControlIdx, mkEnableControl, mkTextLabel, mkGroupLabel, mkValueLabel
};
inline constexpr int kOptionColumns = 15;
using TOptionArray = std::array<QString, kOptionColumns>;

enum TOptionType : int {
    otUnknown, otCheckBox, otRadioButton, otRadioGroup, otComboBox, otFilePath, otFolderPath, otSpinInteger,
    otButton, otEditBox, otLabel
};
// The kind a row's type name stands for; otUnknown for any other name.
TOptionType OptionTypeFromName(const QString& name);

// Rows written as 15 texts each, in column order.
using TOptionRowTexts = std::array<const char*, kOptionColumns>;
std::vector<TOptionArray> MakeOptionRows(const std::vector<TOptionRowTexts>& rows);
// The text of a language key of the dialog (English when the language
// table lacks it, the key itself when there is none).
QString OptionText(const QString& key);
// The 53 rows every product's dialog has.
std::vector<TOptionArray> BaseOptionRows();

// The settings properties the rows may name: a getter and a setter per
// name, found without regard to case.
class TOptionBindings {
public:
    using TGetter = std::function<QVariant()>;
    using TSetter = std::function<void(const QVariant&)>;
    void Add(const QString& name, TGetter getter, TSetter setter);
    bool Has(const QString& name) const;
    // An empty value for a name without a property.
    QVariant Get(const QString& name) const;
    // Nothing for a name without a property.
    void Set(const QString& name, const QVariant& value) const;

private:
    struct TBinding {
        QString name;
        TGetter getter;
        TSetter setter;
    };
    const TBinding* Find(const QString& name) const;
    std::vector<TBinding> mBindings;
};
// The bindings of the general settings (the global settings object).
void AddBaseOptionBindings(TOptionBindings& bindings);

// Image-folder relocation of the pick-list items: an image path moves to the
// new folder when its file is there; a template image path always moves.
void RelocateLookupItemImages(const QString& oldFolder, const QString& newFolder);

// The radio group that the rows of one property make: one item per row, its
// value the index of the chosen item (-1 for none).
class TOptionRadioGroup : public QGroupBox {
public:
    explicit TOptionRadioGroup(QWidget* parent) : QGroupBox(parent), mLayout(new QVBoxLayout(this))
    {
        mButtons.setExclusive(true);
        QObject::connect(&mButtons, &QButtonGroup::idClicked, this, [this](int) {
            if (onClick)
                onClick();
        });
    }
    void AddItem(const QString& text)
    {
        auto* button = new QRadioButton(text, this);
        mButtons.addButton(button, static_cast<int>(mButtons.buttons().size()));
        mLayout->addWidget(button);
    }
    int Count() const { return static_cast<int>(mButtons.buttons().size()); }
    int ItemIndex() const { return mButtons.checkedId(); }
    void SetItemIndex(int index)
    {
        if (QAbstractButton* button = mButtons.button(index)) {
            button->setChecked(true);
            return;
        }
        // No item for that index: none is chosen.
        mButtons.setExclusive(false);
        for (QAbstractButton* each : mButtons.buttons())
            each->setChecked(false);
        mButtons.setExclusive(true);
    }
    QAbstractButton* Item(int index) const { return mButtons.button(index); }
    std::function<void()> onClick;

private:
    QVBoxLayout* mLayout;
    QButtonGroup mButtons;
};


// One page of the dialog: the rows whose translated texts agree share it.
struct TOptionFrame {
    QString text;    // main-level text, "_" and sub-level text
    QString caption; // the header
    int number = -1; // orders the tree and names the page for selection
    QWidget* panel = nullptr;
    QTreeWidgetItem* node = nullptr;
    bool fixed = false;
};

class TfmOptionsBase : public QDialog {
    Q_OBJECT
public:
    using TMethod = std::function<void(QWidget* control)>;
    using TFactory = std::function<std::unique_ptr<TfmOptionsBase>(QWidget* owner)>;

    // Makes the dialog with the factory, shows it modally on the page of that
    // key (and sub level) with the button of that name pressed, and stores the
    // options on OK. True for OK. All three texts may be empty.
    static bool OpenForm(const TFactory& factory, QWidget* owner, const QString& pFrameKey,
                         const QString& pSubLevel, const QString& pButtonName);
    // A test may answer the dialog's own questions and pick files.
    static std::function<bool(QWidget* owner, const QString& title, QString& path, bool folder)>& BrowseHook();
    static std::function<void(const QString& text)>& InfoHook();

    ~TfmOptionsBase() override;

    // Builds the rows, pages, controls and values; the factory calls it once.
    void FormCreate();
    // Where to open, set before the dialog shows.
    void SetTarget(const QString& frameKey, const QString& subLevel, const QString& buttonName);

    // --- What the rows drive ---
    const std::vector<TOptionArray>& Rows() const { return metadata; }
    const std::vector<QWidget*>& OptionObjects() const { return mOptionObjects; }
    // The control made for the row of that property name (any case); nil when none.
    QWidget* ControlOf(const QString& property) const;
    const std::vector<TOptionFrame>& Frames() const { return mFrameList; }
    const TOptionFrame* CurrentFrame() const;
    // Selects the tree node of the page with that number; false when none has it.
    bool SelectFrameNumber(int number);
    void SelectTreeForFrameKey(const QString& frameKey, const QString& subLevel);
    // 27 for "autocap", 26 for "articles" (any case), else -1.
    virtual int GetSpecialFrameIndex(const QString& frameKey) const;

    QVariant GetProperty(const QString& name) const { return mBindings.Get(name); }
    void SetProperty(const QString& name, const QVariant& value) const { mBindings.Set(name, value); }
    // Runs the method of that name (any case) with the control; nothing for an unknown name.
    void ExecMethod(const QString& name, QWidget* control);

    virtual void SaveOptions();
    void UpdateInterface();

    // --- The designed parts ---
    QTreeWidget* cxTreeListCategories = nullptr;
    QScrollArea* sbOptions = nullptr;
    QStackedWidget* pnOptions = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    // The articles page.
    QPlainTextEdit* meTitleSort = nullptr;
    // The capitalisation page.
    TOptionRadioGroup* rgCapMethod = nullptr;
    QCheckBox* ckApplyToInfosources = nullptr;
    QCheckBox* ckAutoApplyCapOnExit = nullptr;
    QListWidget* lvCapList = nullptr;
    QLabel* laCapNote = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdMoveUp = nullptr;
    QPushButton* cmdMoveDown = nullptr;

    // Image sources found by the last refresh.
    const QStringList& ImageScannerList() const { return mImageScannerList; }
    // How the dialog lists image sources (default: the SANE devices).
    static std::function<QStringList()>& ImageSourceLister();
    // The folder of the look's icon strips (default: the program's icons folder).
    static std::function<QString()>& SkinIconsFolder();
    // The look's images, loaded when the dialog is first shown: the buttons'
    // glyphs (by a row's image index), the category tree's icons (one per
    // top-level category, in tree order) and the two toolbar sizes.
    const TImageList& ButtonImages() const { return mButtonImages; }
    const TImageList& TreeImages() const { return mTreeImages; }

protected:
    explicit TfmOptionsBase(QWidget* owner);

    virtual void InitOptionRows();
    virtual void InitBindings();
    // The method a row names; the comic layer adds its own.
    virtual TMethod FindMethod(const QString& name);
    void GenerateOptions();
    void LoadCapitalizationOptions();
    QString Text(const QString& key) const;

    void showEvent(QShowEvent* event) override;
    void done(int result) override;

    TLangTable siLang;
    TFormTranslator mTranslator{siLang};
    std::vector<TOptionArray> metadata;
    TOptionBindings mBindings;

private:
    QWidget* CreateOptionControl(const TOptionArray& row);
    TOptionFrame& GetFramePanel(const TOptionArray& row);
    QString FrameText(const TOptionArray& row) const;
    void AddCategoryNode(TOptionFrame& frame, const QString& mainText, const QString& subText);
    QTreeWidgetItem* InsertOrdered(QTreeWidgetItem* parent, const QString& text, int number);
    void LayoutFrames();
    void LayoutFrame(TOptionFrame& frame);
    void MakeFixedPages();
    std::pair<TOptionFrame&, QVBoxLayout*> NewSortingPage(int page, const QString& subLevel, const QString& nameSuffix);
    void GetValue(QWidget* control, const TOptionArray& row);
    void SetValue(QWidget* control, const TOptionArray& row);
    void FocusedNodeChanged(QTreeWidgetItem* current);
    void OnButtonClick(QWidget* sender);
    void FillCapList(int select);
    void CapListChanged(QListWidgetItem* item);
    void cmdAddClick();
    void cmdEditClick();
    void cmdRemoveClick();
    void MoveCap(int delta);

    // Methods the base rows name.
    void TestWebCam(QWidget* control);
    void ProxySettings(QWidget* control);
    void RegenerateIndex(QWidget* control);
    void CheckConnection(QWidget* control);
    void RefreshImageScanner(QWidget* control);
    void UpdateImageScannerCombo(QWidget* control);
    void ImageScannerComboChanged(QWidget* control);
    void LoadSkinImages();
    void ApplySkinImages();

    std::vector<QWidget*> mOptionObjects;
    std::vector<TOptionFrame> mFrameList;
    int mCurFrame = -1;
    QStringList mImageScannerList;
    bool refreshImageScannersClicked = false;
    QString mFrameKey;
    QString mSubLevel;
    QString mButtonName;
    bool mShown = false;
    TImageList mButtonImages;
    TImageList mTreeImages;
    TImageList mSmallImages;
    TImageList mLargeImages{24, 24, {}};
    bool mFillingCapList = false;
    bool mUpdating = false;
};
