/*
 * Builds an options dialog from a table of text rows: a row names a property, a control type, a
 * page and the methods to run, and the code makes the control, loads it and later writes it back.
 * OpenForm drives the whole life: the factory creates the dialog and runs FormCreate, SetTarget
 * notes the page to show, and after an accepted exec SaveOptions stores the values. The arrays
 * metadata and mOptionObjects run in parallel, with a null where a row made no control, and
 * several rows may share one control. Tree nodes carry the index of their page in mFrameList,
 * which FocusedNodeChanged uses to switch pages. UpdateInterface follows changes and runs the
 * rows' update methods by name. The articles and capitalization pages are built, loaded and saved
 * by hand.
 */
#include "ui/tools/fOptionsBase.h"

#include "filters/cFieldListManager.h"
#include "global/dGlobalBase.h"
#include "model/cData.h"
#include "model/cRootItem.h"
#include "platform/scan/SaneScanner.h"
#include "services/Capitals.h"
#include "services/FileUtils.h"
#include "services/Logger.h"
#include "services/MessageDialogs.h"
#include "services/ScannerFacade.h"
#include "services/SortTitle.h"
#include "services/WordListFile.h"
#include "services/cVellorPrefs.h"
#include "ui/common/cAppFonts.h"
#include "ui/common/cFormPlacement.h"
#include "ui/common/fCapLine.h"
#include "ui/common/GlobalModuleUi.h"
#include "ui/filters/fSelectKVXFields.h"
#include "ui/online/fProxySettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

// Cuts the property at its first underscore, so "AddUpdate_button" becomes "AddUpdate"; a name
// without one stays whole. The result is the control's object name, and it is this short form that
// SetTarget's button name and a row's mkEnableControl must use.
QString ComponentName(const QString& property)
{
    const qsizetype mark = property.indexOf(QLatin1Char('_'));
    return mark < 0 ? property : property.left(mark);
}

// Reduces a translated caption to ASCII letters, digits and underscores for use in an object name;
// other characters are dropped, so "Sorting_Auto cap" becomes "Sorting_Autocap".
QString CleanName(const QString& text)
{
    QString result;
    for (const QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            result += c;
    return result;
}

// Gives the fallback for an empty text and for one that is not wholly a number, such as "12a".
int NumberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

// Frame numbers of the two pages built by hand. They share one range with the rows' mkFrameIdx,
// and SelectFrameNumber takes the first frame with a number. A page made from rows under 26 or 27
// would therefore be selected instead, as those frames are created earlier.
constexpr int kArticlesPage = 26;
constexpr int kAutoCapPage = 27;

} // namespace

// --- Hooks ---

std::function<bool(QWidget*, const QString&, QString&, bool)>& TfmOptionsBase::BrowseHook()
{
    // Empty by default. When set, it replaces the file and folder dialogs: it gets the parent, the
    // title, the path to change in place and whether a folder is wanted, and returns true if the
    // path is to be taken over.
    static std::function<bool(QWidget*, const QString&, QString&, bool)> hook;
    return hook;
}

std::function<void(const QString&)>& TfmOptionsBase::InfoHook()
{
    // Empty by default. When set, it receives the text that would otherwise appear in a message
    // box, so nothing waits for a user.
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<QStringList()>& TfmOptionsBase::ImageSourceLister()
{
    // Can be replaced to supply other sources; an empty function counts as no sources found.
    static std::function<QStringList()> lister = [] { return TSaneScanner::Devices(); };
    return lister;
}

std::function<QString()>& TfmOptionsBase::SkinIconsFolder()
{
    static std::function<QString()> folder = [] { return TAppSkins::IconsFolder(); };
    return folder;
}

// --- Opening ---

bool TfmOptionsBase::OpenForm(const TFactory& factory, QWidget* owner, const QString& pFrameKey,
                              const QString& pSubLevel, const QString& pButtonName)
{
    std::unique_ptr<TfmOptionsBase> dialog = factory(owner);
    if (!dialog)
        return false;
    // Must come before exec, because the first showEvent reads the target.
    dialog->SetTarget(pFrameKey, pSubLevel, pButtonName);
    // By the time exec returns, done has already stored the placement and ended the scanner's test
    // mode. The controls live on until the dialog goes out of scope, which is what lets
    // SaveOptions still read them.
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (ok) {
        dialog->SaveOptions();
        // Written at once: a crash or a kill must not lose the options.
        if (Prefs)
            Prefs->Store();
    }
    return ok;
}

// Builds just the frame of the dialog: tree, page stack and buttons. Pages and controls follow in
// FormCreate, because the virtual calls there would not reach a derived class from this
// constructor.
TfmOptionsBase::TfmOptionsBase(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmOptions"));
    setWindowTitle(LangText(QStringLiteral("strOptionsCaption"), QStringLiteral("Options")));
    setSizeGripEnabled(true);
    resize(820, 600);

    cxTreeListCategories = new QTreeWidget(this);
    cxTreeListCategories->setObjectName(QStringLiteral("cxTreeListCategories"));
    cxTreeListCategories->setHeaderHidden(true);
    cxTreeListCategories->setColumnCount(1);
    cxTreeListCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTreeListCategories->setMinimumWidth(200);

    pnOptions = new QStackedWidget;
    pnOptions->setObjectName(QStringLiteral("pnOptions"));
    sbOptions = new QScrollArea(this);
    sbOptions->setObjectName(QStringLiteral("sbOptions"));
    sbOptions->setWidgetResizable(true);
    sbOptions->setWidget(pnOptions);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(cxTreeListCategories);
    splitter->addWidget(sbOptions);
    // Extra width goes to the page; the tree keeps its size.
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QDialogButtonBox(this);
    btOk = buttons->addButton(QDialogButtonBox::Ok);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk->setDefault(true);
    ConnectHelp(this, nullptr, QStringLiteral("options-screen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    connect(cxTreeListCategories, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { FocusedNodeChanged(current); });
}

TfmOptionsBase::~TfmOptionsBase() = default;

void TfmOptionsBase::done(int result)
{
    // Saved only if the dialog was shown, since the stored placement is restored at the first
    // showing and an unshown dialog would overwrite it with its default size. Accepting,
    // cancelling and closing the window all pass through here.
    if (Prefs && mShown)
        TFormPlacement::SavePlacement(this, Prefs->RegistryRoot());
    // The scanner's test mode lasts while the dialog is open.
    if (TScannerFacade* scanner = GlobalScannerFacade()) {
        scanner->SetTestMode(false);
        scanner->DisconnectScanner(stWebcam);
    }
    // Comes last because it hides the window and ends exec.
    QDialog::done(result);
}

QString TfmOptionsBase::Text(const QString& key) const
{
    return OptionText(key);
}

void TfmOptionsBase::SetTarget(const QString& frameKey, const QString& subLevel, const QString& buttonName)
{
    mFrameKey = frameKey;
    mSubLevel = subLevel;
    mButtonName = buttonName;
}

void TfmOptionsBase::FormCreate()
{
    // The order of the steps matters. GenerateOptions walks the rows and loads each control
    // through the bindings, so both must exist before it. LoadCapitalizationOptions fills widgets
    // that GenerateOptions creates through MakeFixedPages, so it has to be last.
    if (TScannerFacade* scanner = GlobalScannerFacade())
        scanner->SetTestMode(true);
    InitBindings();
    InitOptionRows();
    GenerateOptions();
    LoadCapitalizationOptions();
}

void TfmOptionsBase::InitOptionRows()
{
    // Assigns the whole table; a derived class calls this first and then appends its own rows.
    metadata = BaseOptionRows();
}

void TfmOptionsBase::InitBindings()
{
    AddBaseOptionBindings(mBindings);
}

TfmOptionsBase::TMethod TfmOptionsBase::FindMethod(const QString& name)
{
    using TMember = void (TfmOptionsBase::*)(QWidget*);
    // Names a row may use to reach a method of this class. A new method that rows are to call
    // needs an entry here or in an override of FindMethod.
    static const std::pair<const char*, TMember> kMethods[] = {
        {"TestWebCam", &TfmOptionsBase::TestWebCam},
        {"ProxySettings", &TfmOptionsBase::ProxySettings},
        {"RegenerateIndex", &TfmOptionsBase::RegenerateIndex},
        {"CheckConnection", &TfmOptionsBase::CheckConnection},
        {"RefreshImageScanner", &TfmOptionsBase::RefreshImageScanner},
        {"UpdateImageScannerCombo", &TfmOptionsBase::UpdateImageScannerCombo},
        {"ImageScannerComboChanged", &TfmOptionsBase::ImageScannerComboChanged},
    };
    for (const auto& [methodName, member] : kMethods)
        if (name.compare(QLatin1String(methodName), Qt::CaseInsensitive) == 0)
            return [this, member](QWidget* control) { (this->*member)(control); };
    // An empty function tells ExecMethod that the name is unknown.
    return {};
}

void TfmOptionsBase::ExecMethod(const QString& name, QWidget* control)
{
    // An unknown name leaves a trace in the log and is otherwise ignored, so a misspelt method in
    // a row shows up as a control that does nothing.
    LogMessage(QStringLiteral("fOptionsBase - ExecMethod ") + name, false, kLogTrace, CurrentLogLevel());
    if (const TMethod method = FindMethod(name))
        method(control);
}

// --- Generating ---

QString TfmOptionsBase::FrameText(const TOptionArray& row) const
{
    // Identifies a page by its translated captions, for example "Behaviour" or
    // "Behaviour_Automation". Rows with the same captions land on one page even if their frame
    // numbers differ.
    const QString sub = Text(row[mkSubLevel]);
    return sub.isEmpty() ? Text(row[mkMainLevel]) : Text(row[mkMainLevel]) + QLatin1Char('_') + sub;
}

void TfmOptionsBase::GenerateOptions()
{
    // Sized and filled with nulls before the first control exists. Loading a spin box can already
    // trigger UpdateInterface, which walks both arrays while the later entries are still missing.
    mOptionObjects.assign(metadata.size(), nullptr);
    for (size_t i = 0; i < metadata.size(); ++i) {
        const TOptionArray& row = metadata[i];
        LogMessage(QStringLiteral("fOptionsBase - GenerateOptions ") + row[mkProperty], false, kLogTrace, CurrentLogLevel());
        QWidget* control = CreateOptionControl(row);
        mOptionObjects[i] = control;
        // A shared control is loaded once for each of its rows. With 2 stored and a combo of three
        // rows, the first two loads find just 1 and 2 items and select nothing; the third finds 3
        // items and selects index 2.
        if (control)
            GetValue(control, row);
    }
    MakeFixedPages();
    LayoutFrames();
    cxTreeListCategories->expandAll();
}

QWidget* TfmOptionsBase::CreateOptionControl(const TOptionArray& row)
{
    const TOptionType type = OptionTypeFromName(row[mkOptionType]);
    // A row of unknown type makes neither control nor page, and its null entry is why loops over
    // mOptionObjects test each pointer.
    if (type == otUnknown)
        return nullptr;
    TOptionFrame& frame = GetFramePanel(row);
    QWidget* page = frame.panel;
    const QString name = ComponentName(row[mkProperty]);
    // Finds the control an earlier row made for the same name on the same page. The same property
    // on another page gets a control of its own. Callers cast the result, so a match of another
    // type also leads to a new control.
    const auto existing = [&]() -> QWidget* {
        for (QWidget* each : mOptionObjects)
            if (each && each->objectName() == name && each->parentWidget() && each->property("ikFrame") == frame.text)
                return each;
        return nullptr;
    };
    QWidget* control = nullptr;
    switch (type) {
    case otCheckBox: {
        auto* box = new QCheckBox(Text(row[mkValueLabel]), page);
        // The signal clicked comes from the user and not from setChecked, so loading a check box
        // does not run UpdateInterface. The spin boxes below use valueChanged, which fires on
        // loading too.
        connect(box, &QCheckBox::clicked, this, [this] { UpdateInterface(); });
        control = box;
        break;
    }
    case otRadioButton: {
        auto* button = new QRadioButton(Text(row[mkValueLabel]), page);
        connect(button, &QRadioButton::clicked, this, [this] { UpdateInterface(); });
        control = button;
        break;
    }
    case otRadioGroup: {
        auto* group = dynamic_cast<TOptionRadioGroup*>(existing());
        // The first row creates the group and gives it its title; every row then adds one item.
        // The item's index, which is the stored value, thus follows the order of the rows.
        if (!group) {
            group = new TOptionRadioGroup(page);
            group->setTitle(Text(row[mkGroupLabel]));
            group->onClick = [this] { UpdateInterface(); };
        }
        group->AddItem(Text(row[mkValueLabel]));
        control = group;
        break;
    }
    case otComboBox: {
        // The font property gets a combo that lists the installed fonts by itself, so the row's
        // value label is not added as an item.
        if (row[mkProperty].compare(QLatin1String("UserFontName"), Qt::CaseInsensitive) == 0) {
            auto* fonts = new QFontComboBox(page);
            connect(fonts, &QFontComboBox::currentFontChanged, this, [this] { UpdateInterface(); });
            control = fonts;
            break;
        }
        auto* combo = qobject_cast<QComboBox*>(existing());
        if (!combo) {
            combo = new QComboBox(page);
            combo->setEditable(false);
            combo->setMinimumWidth(150);
            const QString method = row[mkMethod];
            // The signal activated fires for a choice by the user alone, not for indexes set in
            // code. A row's own method runs in place of UpdateInterface, so it must call that
            // itself if other controls depend on the choice. The method name is copied because the
            // lambda outlives this call.
            connect(combo, &QComboBox::activated, this, [this, combo, method] {
                if (method.isEmpty())
                    UpdateInterface();
                else
                    ExecMethod(method, combo);
            });
        }
        combo->addItem(Text(row[mkValueLabel]));
        // Adding the first item to an empty combo selects it by itself. This takes the choice
        // back, so that GetValue decides and a missing or too large stored index leaves the combo
        // empty.
        combo->setCurrentIndex(-1);
        control = combo;
        break;
    }
    case otFilePath:
    case otFolderPath:
    case otEditBox:
        control = new QLineEdit(page);
        break;
    case otSpinInteger: {
        auto* spin = new QSpinBox(page);
        // A spin box ends at 99 unless told otherwise. A stored value outside the range is clamped
        // on loading, so -5 shows as 0 and is saved as 0.
        spin->setRange(0, 999999999);
        spin->setFixedWidth(100);
        connect(spin, &QSpinBox::valueChanged, this, [this] { UpdateInterface(); });
        control = spin;
        break;
    }
    case otButton: {
        auto* button = new QPushButton(Text(row[mkValueLabel]), page);
        connect(button, &QPushButton::clicked, this, [this, button] { OnButtonClick(button); });
        control = button;
        break;
    }
    case otLabel: {
        auto* label = new QLabel(Text(row[mkValueLabel]), page);
        label->setWordWrap(true);
        control = label;
        break;
    }
    case otUnknown:
        return nullptr;
    }
    control->setObjectName(name);
    // Remembers the page by its text because the parent cannot tell it: LayoutFrame may move the
    // control into a group box. The lookup of shared controls and OnButtonClick both compare this
    // property.
    control->setProperty("ikFrame", frame.text);
    control->setVisible(true);
    return control;
}

TOptionFrame& TfmOptionsBase::GetFramePanel(const TOptionArray& row)
{
    // Finds the row's page or creates it along with its tree node. The first row of a page fixes
    // its number; a different number in a later row has no effect.
    const QString text = FrameText(row);
    for (TOptionFrame& frame : mFrameList)
        if (frame.text == text)
            return frame;
    TOptionFrame frame;
    frame.text = text;
    const QString sub = Text(row[mkSubLevel]);
    frame.caption = sub.isEmpty() ? Text(row[mkMainLevel]) : sub;
    frame.number = NumberOr(row[mkFrameIdx], -1);
    frame.panel = new QWidget;
    frame.panel->setObjectName(QStringLiteral("frm") + CleanName(text));
    pnOptions->addWidget(frame.panel);
    mFrameList.push_back(frame);
    // Must follow push_back: AddCategoryNode takes the last index of mFrameList as this page's
    // index, and it stores the node in the list's element, not in the local copy.
    AddCategoryNode(mFrameList.back(), Text(row[mkMainLevel]), sub);
    return mFrameList.back();
}

QTreeWidgetItem* TfmOptionsBase::InsertOrdered(QTreeWidgetItem* parent, const QString& text, int number)
{
    // Inserts before the first sibling with a greater number, so equal numbers keep the order in
    // which they came: a new 13 among 12, 13 and 30 goes between the old 13 and 30. A null parent
    // means the top level.
    const int count = parent ? parent->childCount() : cxTreeListCategories->topLevelItemCount();
    int at = count;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* each = parent ? parent->child(i) : cxTreeListCategories->topLevelItem(i);
        if (each->data(0, Qt::UserRole + 1).toInt() > number) {
            at = i;
            break;
        }
    }
    auto* node = new QTreeWidgetItem(QStringList{text});
    // The role UserRole + 1 holds the sort number, and UserRole holds the page's index in
    // mFrameList. The index stays -1 until AddCategoryNode gives the node a page.
    node->setData(0, Qt::UserRole + 1, number);
    node->setData(0, Qt::UserRole, -1);
    if (parent)
        parent->insertChild(at, node);
    else
        cxTreeListCategories->insertTopLevelItem(at, node);
    return node;
}

void TfmOptionsBase::AddCategoryNode(TOptionFrame& frame, const QString& mainText, const QString& subText)
{
    // The tree has two levels: the main caption on top and the sub caption below it. A top node
    // made for a sub page takes that page's number for its place but keeps -1 as its page, until a
    // row without a sub caption claims it.
    const int frameIndex = static_cast<int>(mFrameList.size()) - 1;
    QTreeWidgetItem* top = nullptr;
    for (int i = 0; i < cxTreeListCategories->topLevelItemCount() && !top; ++i)
        if (cxTreeListCategories->topLevelItem(i)->text(0) == mainText)
            top = cxTreeListCategories->topLevelItem(i);
    if (!top)
        top = InsertOrdered(nullptr, mainText, frame.number);
    if (subText.isEmpty()) {
        top->setData(0, Qt::UserRole, frameIndex);
        frame.node = top;
        return;
    }
    for (int i = 0; i < top->childCount(); ++i)
        if (top->child(i)->text(0) == subText) {
            frame.node = top->child(i);
            return;
        }
    QTreeWidgetItem* child = InsertOrdered(top, subText, frame.number);
    child->setData(0, Qt::UserRole, frameIndex);
    frame.node = child;
}

// A fixed page under "Sorting": its frame and a layout holding its bold header.
std::pair<TOptionFrame&, QVBoxLayout*> TfmOptionsBase::NewSortingPage(int page, const QString& subLevel,
                                                                      const QString& nameSuffix)
{
    // A row with just the number and the two captions is enough for GetFramePanel, so the fixed
    // pages get their panel and tree node the same way as the others.
    TOptionArray row;
    row[mkFrameIdx] = QString::number(page);
    row[mkMainLevel] = QStringLiteral("strSorting");
    row[mkSubLevel] = subLevel;
    TOptionFrame& frame = GetFramePanel(row);
    // Keeps LayoutFrames away from this page. It gets its layout here, and a widget can hold only
    // one.
    frame.fixed = true;
    frame.panel->setObjectName(QStringLiteral("frm") + CleanName(Text(QStringLiteral("strSorting")) + nameSuffix));
    auto* layout = new QVBoxLayout(frame.panel);
    auto* header = new QLabel(frame.caption, frame.panel);
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(12);
    header->setFont(bold);
    layout->addWidget(header);
    return {frame, layout};
}

void TfmOptionsBase::MakeFixedPages()
{
    // Articles.
    {
        // The widgets of the fixed pages have no rows and do not appear in mOptionObjects.
        // LoadCapitalizationOptions and SaveOptions handle them by name, so a new one needs a line
        // in both.
        auto [frame, layout] = NewSortingPage(kArticlesPage, QStringLiteral("strArticles"), QStringLiteral("_sort"));
        auto* note = new QLabel(LangText(QStringLiteral("strArticlesNote"),
                                         QStringLiteral("Words moved to the end of a title for sorting, one a line:")),
                                frame.panel);
        note->setWordWrap(true);
        layout->addWidget(note);
        meTitleSort = new QPlainTextEdit(frame.panel);
        meTitleSort->setObjectName(QStringLiteral("meTitleSort"));
        // Tab moves on to the next control instead of putting a tab character into one of the
        // words.
        meTitleSort->setTabChangesFocus(true);
        layout->addWidget(meTitleSort, 1);
    }
    // Capitalisation.
    {
        auto [frame, layout] = NewSortingPage(kAutoCapPage, QStringLiteral("strAutoCap"), QStringLiteral("_autoCap"));
        rgCapMethod = new TOptionRadioGroup(frame.panel);
        rgCapMethod->setObjectName(QStringLiteral("rgCapMethod"));
        rgCapMethod->setTitle(LangText(QStringLiteral("strCapMethod"), QStringLiteral("Capitalization method")));
        // The position in this list is the stored CapitalizationMethod: 0 is "UPPER CASE" and 5
        // the last entry. New methods belong at the end, or saved settings change their meaning.
        for (const char* item : {"UPPER CASE", "lower case", "First letter only", "First letter only with Exceptions",
                                 "First Letter Of Each Word", "First Letter of Each Word with Exceptions"})
            rgCapMethod->AddItem(QString::fromLatin1(item));
        layout->addWidget(rgCapMethod);
        ckApplyToInfosources = new QCheckBox(
            LangText(QStringLiteral("strApplyToInfosources"), QStringLiteral("Apply to data from the online database")),
            frame.panel);
        ckApplyToInfosources->setObjectName(QStringLiteral("ckApplyToInfosources"));
        layout->addWidget(ckApplyToInfosources);
        ckAutoApplyCapOnExit = new QCheckBox(
            LangText(QStringLiteral("strAutoApplyCapOnExit"), QStringLiteral("Apply when leaving a title field")),
            frame.panel);
        ckAutoApplyCapOnExit->setObjectName(QStringLiteral("ckAutoApplyCapOnExit"));
        layout->addWidget(ckAutoApplyCapOnExit);
        laCapNote = new QLabel(QStringLiteral("Exceptions must match entire words. Matching is case insensitive. "
                                              "Exceptions are applied from the top to the bottom of the list.\n"
                                              "Checked items are capitalized when found at the start of a title."),
                               frame.panel);
        laCapNote->setWordWrap(true);
        layout->addWidget(laCapNote);
        auto* row2 = new QHBoxLayout;
        lvCapList = new QListWidget(frame.panel);
        lvCapList->setObjectName(QStringLiteral("lvCapList"));
        row2->addWidget(lvCapList, 1);
        auto* side = new QVBoxLayout;
        // Creates a button and stores it in the member passed by reference; the order of the calls
        // is the order on screen.
        const auto button = [&](QPushButton*& target, const char* objectName, const QString& key, const char* english) {
            target = new QPushButton(LangText(key, QString::fromLatin1(english)), frame.panel);
            target->setObjectName(QString::fromLatin1(objectName));
            side->addWidget(target);
        };
        button(cmdAdd, "cmdAdd", QStringLiteral("strAdd"), "&Add...");
        button(cmdEdit, "cmdEdit", QStringLiteral("strEdit"), "&Edit...");
        button(cmdRemove, "cmdRemove", QStringLiteral("strRemove"), "&Remove");
        button(cmdMoveUp, "cmdMoveUp", QStringLiteral("strMoveUp"), "Move &Up");
        button(cmdMoveDown, "cmdMoveDown", QStringLiteral("strMoveDown"), "Move &Down");
        side->addStretch();
        row2->addLayout(side);
        layout->addLayout(row2, 1);
        connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAddClick(); });
        connect(cmdEdit, &QPushButton::clicked, this, [this] { cmdEditClick(); });
        connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemoveClick(); });
        connect(cmdMoveUp, &QPushButton::clicked, this, [this] { MoveCap(-1); });
        connect(cmdMoveDown, &QPushButton::clicked, this, [this] { MoveCap(1); });
        // This signal also fires when code sets up an item, not just when the user ticks one,
        // which is why FillCapList raises mFillingCapList.
        connect(lvCapList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { CapListChanged(item); });
        connect(lvCapList, &QListWidget::currentRowChanged, this, [this] { UpdateInterface(); });
        connect(lvCapList, &QListWidget::itemDoubleClicked, this, [this] { cmdEditClick(); });
    }
}

void TfmOptionsBase::LayoutFrames()
{
    for (TOptionFrame& frame : mFrameList)
        if (!frame.fixed)
            LayoutFrame(frame);
}

void TfmOptionsBase::LayoutFrame(TOptionFrame& frame)
{
    // Collects the page's controls, sorts them and stacks them from top to bottom, with captions,
    // group boxes and side buttons added on the way. It runs once for a page, since it creates the
    // panel's layout.
    struct TPlaced {
        QWidget* control;
        const TOptionArray* row;
        int position;
        int order;
    };
    std::vector<TPlaced> placed;
    for (size_t i = 0; i < metadata.size(); ++i) {
        QWidget* control = mOptionObjects[i];
        if (!control || FrameText(metadata[i]) != frame.text)
            continue;
        // A shared control takes the place of its first row.
        if (std::any_of(placed.begin(), placed.end(), [&](const TPlaced& p) { return p.control == control; }))
            continue;
        placed.push_back({control, &metadata[i], NumberOr(metadata[i][mkControlIdx], 0), static_cast<int>(i)});
        control->setProperty("ikPosition", placed.back().position);
    }
    // Ascending positions; among equal ones the later row first.
    std::sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) {
        // The row index breaks ties, so the result is fixed although std::sort is not stable:
        // positions 5, 3 and 5 on rows 0, 1 and 2 come out as rows 1, 2, 0.
        return a.position != b.position ? a.position < b.position : a.order > b.order;
    });

    auto* layout = new QVBoxLayout(frame.panel);
    auto* header = new QLabel(frame.caption, frame.panel);
    header->setObjectName(QStringLiteral("laHeader"));
    QFont bold = header->font();
    bold.setBold(true);
    bold.setPointSize(12);
    header->setFont(bold);
    layout->addWidget(header);
    // Group boxes of this page by group name. A box stands where its first control falls; later
    // controls of the group join it there, even if ungrouped ones come in between.
    std::map<QString, QGroupBox*> boxes;
    for (const TPlaced& each : placed) {
        const TOptionArray& row = *each.row;
        const TOptionType type = OptionTypeFromName(row[mkOptionType]);
        QVBoxLayout* target = layout;
        QWidget* parent = frame.panel;
        // A radio group draws its own titled frame, so it is not put into a second box. The
        // pointer below is a reference into the map, null on first use, so the new box is found
        // again by the next row.
        if (!row[mkGroup].isEmpty() && type != otRadioGroup) {
            QGroupBox*& box = boxes[row[mkGroup]];
            if (!box) {
                box = new QGroupBox(Text(row[mkGroupLabel]), frame.panel);
                box->setObjectName(row[mkGroup]);
                box->setLayout(new QVBoxLayout);
                layout->addWidget(box);
            }
            target = static_cast<QVBoxLayout*>(box->layout());
            parent = box;
        }
        if (!row[mkTextLabel].isEmpty()) {
            auto* label = new QLabel(Text(row[mkTextLabel]), parent);
            label->setWordWrap(true);
            label->setBuddy(each.control);
            target->addWidget(label);
        }
        // Spin boxes, buttons and plain combos keep their natural width at the left. The other
        // controls, font combos among them, take the full width.
        const bool stretch = type != otSpinInteger && type != otButton &&
                             !(type == otComboBox && !qobject_cast<QFontComboBox*>(each.control));
        // Puts the control and a small button beside it on one line. The button's object name is
        // the prefix plus the control's name, such as "browse_" in front of it.
        const auto addSide = [&](const QString& prefix, const QString& caption, auto onClick) {
            auto* line = new QHBoxLayout;
            line->addWidget(each.control, 1);
            auto* side = new QPushButton(caption, parent);
            side->setObjectName(prefix + each.control->objectName());
            line->addWidget(side);
            target->addLayout(line);
            connect(side, &QPushButton::clicked, this, onClick);
        };
        if (type == otFilePath || type == otFolderPath) {
            const bool folder = type == otFolderPath;
            auto* edit = static_cast<QLineEdit*>(each.control);
            const QString title = Text(row[mkValueLabel]);
            addSide(QStringLiteral("browse_"),
                    folder ? LangText(QStringLiteral("strFolderBrowse"), QStringLiteral("Browse..."))
                           : LangText(QStringLiteral("strFileBrowse"), QStringLiteral("Browse...")),
                    [this, edit, title, folder] {
                        QString path = edit->text();
                        bool ok = false;
                        if (BrowseHook()) {
                            ok = BrowseHook()(this, title, path, folder);
                        } else if (folder) {
                            // An empty path needs its own test, because QDir takes it as the
                            // current directory, which exists. The documents folder is the start
                            // when the entered folder is empty or gone.
                            const QString start = QDir(path).exists() && !path.isEmpty() ? path : GetDocumentsFolder();
                            path = QFileDialog::getExistingDirectory(this, title, start);
                            // The dialogs return an empty path when cancelled, and the edit box
                            // then keeps its text.
                            ok = !path.isEmpty();
                        } else {
                            path = QFileDialog::getOpenFileName(this, title, path);
                            ok = !path.isEmpty();
                        }
                        if (ok)
                            edit->setText(folder ? FixDrivePath(path) : path);
                    });
        } else if (auto* fonts = qobject_cast<QFontComboBox*>(each.control)) {
            addSide(QStringLiteral("reset_"), LangText(QStringLiteral("strReset"), QStringLiteral("Reset")), [fonts] {
                // Changes just the combo; the preference follows in SaveOptions.
                fonts->setCurrentFont(QFont(TAppFonts::DefaultFontName()));
            });
        } else if (stretch) {
            target->addWidget(each.control);
        } else {
            target->addWidget(each.control, 0, Qt::AlignLeft);
        }
    }
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch(1);
}

// --- Values ---

void TfmOptionsBase::GetValue(QWidget* control, const TOptionArray& row)
{
    LogMessage(QStringLiteral("fOptionsBase - GetValue ") + control->objectName(), false, kLogTrace, CurrentLogLevel());
    const QVariant value = GetProperty(row[mkProperty]);
    // A property without a value, as for a button that just runs a method, leaves the control as
    // it was created.
    if (!value.isValid())
        return;
    // The order of the tests matters at the end: QFontComboBox is itself a QComboBox and has to be
    // recognized first, or the font name would be read as an index. SetValue keeps to the same
    // rule.
    if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(value.toBool());
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value.toInt());
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        radio->setChecked(value.toBool());
    else if (auto* group = dynamic_cast<TOptionRadioGroup*>(control))
        group->SetItemIndex(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value.toString());
    else if (auto* fonts = qobject_cast<QFontComboBox*>(control)) {
        // Without a stored font name the combo keeps the font it starts with.
        if (!value.toString().isEmpty())
            fonts->setCurrentFont(QFont(value.toString()));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A stored index past the items leaves the combo without a choice.
        if (value.toInt() < combo->count())
            combo->setCurrentIndex(value.toInt());
    }
}

void TfmOptionsBase::SetValue(QWidget* control, const TOptionArray& row)
{
    LogMessage(QStringLiteral("fOptionsBase - SetValue ") + control->objectName(), false, kLogTrace, CurrentLogLevel());
    // Mirrors GetValue and takes the value in the form it was loaded: ticks as bool, groups and
    // combos as index, fonts as family name. A combo without a choice yields -1.
    QVariant value;
    if (auto* box = qobject_cast<QCheckBox*>(control))
        value = box->isChecked();
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        value = spin->value();
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        value = radio->isChecked();
    else if (auto* group = dynamic_cast<TOptionRadioGroup*>(control))
        value = group->ItemIndex();
    else if (auto* fonts = qobject_cast<QFontComboBox*>(control))
        value = fonts->currentFont().family();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        value = edit->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        value = combo->currentIndex();
    else
        return; // buttons and labels store nothing
    SetProperty(row[mkProperty], value);
}

void TfmOptionsBase::SaveOptions()
{
    // Read before the rows are written, since they may overwrite this very property and the old
    // folder is needed to move the images.
    const QString oldFolder = GetProperty(QStringLiteral("LookupItemImagesFolder")).toString();
    // Rows that share a control each write it; those of one radio group store the same index in
    // the same property, so the repetition changes nothing.
    for (size_t i = 0; i < metadata.size(); ++i)
        if (QWidget* control = mOptionObjects[i])
            SetValue(control, metadata[i]);
    // The fixed pages have no rows and are stored one by one. The phrases of the capitalization
    // list are missing here because their buttons and ticks already change TCapitals directly.
    TSortTitle::Articles().SetText(meTitleSort->toPlainText());
    SetProperty(QStringLiteral("CapitalizationMethod"), rgCapMethod->ItemIndex());
    SetProperty(QStringLiteral("ApplyCapitalizationToInfoSources"), ckApplyToInfosources->isChecked());
    SetProperty(QStringLiteral("AutoApplyCapOnExit"), ckAutoApplyCapOnExit->isChecked());
    // Read back through the property rather than from the edit box, so it is the value as stored.
    // The slash is added for the move alone: "/data/img" becomes "/data/img/", while an empty
    // folder stays empty.
    QString newFolder = GetProperty(QStringLiteral("LookupItemImagesFolder")).toString();
    if (!newFolder.isEmpty() && !newFolder.endsWith(QLatin1Char('/')))
        newFolder += QLatin1Char('/');
    RelocateLookupItemImages(oldFolder, newFolder);
}

QWidget* TfmOptionsBase::ControlOf(const QString& property) const
{
    // Compares the full property, ignoring case, and returns the control of its first row. The
    // result is null for an unknown property and for a row that made no control, so callers have
    // to test it.
    for (size_t i = 0; i < metadata.size(); ++i)
        if (metadata[i][mkProperty].compare(property, Qt::CaseInsensitive) == 0)
            return mOptionObjects[i];
    return nullptr;
}

// --- Showing and selecting ---

void TfmOptionsBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets further show events when it is shown again; the setup below must run once, or
    // it would reset the placement and the chosen page and press the target button again.
    if (mShown)
        return;
    mShown = true;
    TAppFonts::SetFonts(this);
    LoadSkinImages();
    if (Prefs)
        TFormPlacement::RestorePlacement(this, Prefs->RegistryRoot());
    // The first page is the default. Selecting the target afterwards replaces it, and a target
    // that is not found leaves the first page showing.
    if (cxTreeListCategories->topLevelItemCount() > 0)
        cxTreeListCategories->setCurrentItem(cxTreeListCategories->topLevelItem(0));
    if (!mFrameKey.isEmpty())
        SelectTreeForFrameKey(mFrameKey, mSubLevel);
    cxTreeListCategories->setFocus();
    if (!mButtonName.isEmpty()) {
        // Pressed once the dialog is on screen, so its window opens above it.
        QTimer::singleShot(0, this, [this] {
            // Compares the short object name, so "AddUpdate" presses the button of the row
            // "AddUpdate_button". Only the first match is pressed.
            for (QWidget* control : mOptionObjects)
                if (auto* button = qobject_cast<QPushButton*>(control); button && control->objectName() == mButtonName) {
                    button->click();
                    return;
                }
        });
    }
}

void TfmOptionsBase::LoadSkinImages()
{
    // A strip the look does not have leaves its list empty: no icons, as before.
    const QString folder = SkinIconsFolder() ? SkinIconsFolder()() : TAppSkins::IconsFolder();
    // The file name is appended to the folder as it stands, so the folder must end with a
    // separator.
    TAppSkins::SetSkinIcons(folder + QStringLiteral("Options-buttonicons"), mButtonImages, nullptr);
    TAppSkins::SetSkinIcons(folder + QStringLiteral("Options-treeicons"), mTreeImages, nullptr);
    TAppSkins::SetSkinIcons(folder + QStringLiteral("Options-icons-16x16"), mSmallImages, nullptr);
    TAppSkins::SetSkinIcons(folder + QStringLiteral("Options-icons-24x24"), mLargeImages, this);
    ApplySkinImages();
}

void TfmOptionsBase::ApplySkinImages()
{
    // An index outside the strip gives an empty icon, so a short or missing strip needs no special
    // case below.
    const auto icon = [](const TImageList& list, int index) {
        return index >= 0 && index < list.images.size() ? QIcon(list.images.at(index)) : QIcon();
    };
    // Top nodes take icons by their position in the tree, not by frame number, so a new main
    // category shifts the icons of those after it. Sub pages get none.
    for (int i = 0; i < cxTreeListCategories->topLevelItemCount(); ++i)
        cxTreeListCategories->topLevelItem(i)->setIcon(0, icon(mTreeImages, i));
    if (!mTreeImages.images.isEmpty())
        cxTreeListCategories->setIconSize(QSize(mTreeImages.width, mTreeImages.height));
    for (size_t i = 0; i < metadata.size() && i < mOptionObjects.size(); ++i) {
        auto* button = qobject_cast<QPushButton*>(mOptionObjects[i]);
        bool numeric = false;
        const int index = metadata[i][mkImageIndex].toInt(&numeric);
        // Skips rows that made no button and those with an image index of -1 or one that is not a
        // number.
        if (!button || !numeric || index < 0)
            continue;
        button->setIcon(icon(mButtonImages, index));
        if (!mButtonImages.images.isEmpty())
            button->setIconSize(QSize(mButtonImages.width, mButtonImages.height));
    }
}

int TfmOptionsBase::GetSpecialFrameIndex(const QString& frameKey) const
{
    // The fixed pages have no rows to look their keys up in, so the keys are translated here, in
    // any letter case. The result -1 sends SelectTreeForFrameKey to the rows.
    const QString key = frameKey.toLower();
    if (key == QLatin1String("autocap"))
        return kAutoCapPage;
    if (key == QLatin1String("articles"))
        return kArticlesPage;
    return -1;
}

void TfmOptionsBase::SelectTreeForFrameKey(const QString& frameKey, const QString& subLevel)
{
    LogMessage(QStringLiteral("fOptionsBase - selectTreeForFrameKey") + frameKey, false, kLogTrace, CurrentLogLevel());
    int number = GetSpecialFrameIndex(frameKey);
    // The loop ends as soon as a number is found, so the first matching row wins. The sub level is
    // compared with the untranslated key of the row, such as "strAutomation", and an empty one
    // matches any row of the frame key.
    for (size_t i = 0; number < 0 && i < metadata.size(); ++i)
        if (metadata[i][mkFrameKey] == frameKey && (subLevel.isEmpty() || metadata[i][mkSubLevel] == subLevel))
            number = NumberOr(metadata[i][mkFrameIdx], 0);
    SelectFrameNumber(number);
}

bool TfmOptionsBase::SelectFrameNumber(int number)
{
    // Setting the current item is enough to show the page, since the tree's signal runs
    // FocusedNodeChanged. Without a match the selection stays and the result is false.
    for (const TOptionFrame& frame : mFrameList)
        if (frame.number == number && frame.node) {
            cxTreeListCategories->setCurrentItem(frame.node);
            return true;
        }
    return false;
}

const TOptionFrame* TfmOptionsBase::CurrentFrame() const
{
    return mCurFrame >= 0 && mCurFrame < static_cast<int>(mFrameList.size()) ? &mFrameList[mCurFrame] : nullptr;
}

void TfmOptionsBase::FocusedNodeChanged(QTreeWidgetItem* current)
{
    if (!current)
        return;
    // Only the current node is bold. Every node is set again because the previous one is not
    // tracked, and two loops suffice as AddCategoryNode makes no deeper levels.
    for (int i = 0; i < cxTreeListCategories->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = cxTreeListCategories->topLevelItem(i);
        const auto mark = [current](QTreeWidgetItem* node) {
            QFont font = node->font(0);
            font.setBold(node == current);
            node->setFont(0, font);
        };
        mark(top);
        for (int j = 0; j < top->childCount(); ++j)
            mark(top->child(j));
    }
    int index = current->data(0, Qt::UserRole).toInt();
    // A top node without a page of its own shows its first child's.
    if (index < 0 && current->childCount() > 0)
        index = current->child(0)->data(0, Qt::UserRole).toInt();
    // A node that leads to no page leaves the shown page and mCurFrame as they are.
    if (index < 0 || index >= static_cast<int>(mFrameList.size()))
        return;
    mCurFrame = index;
    pnOptions->setCurrentWidget(mFrameList[index].panel);
    UpdateInterface();
}

void TfmOptionsBase::UpdateInterface()
{
    // The methods run below change controls whose signals, such as a spin box's valueChanged, call
    // this method again; the flag ends that loop.
    if (mUpdating)
        return;
    mUpdating = true;
    // Both the list and its buttons can still be missing, because loading a spin box gets here
    // before MakeFixedPages has run. The four buttons are created together with the list, so
    // testing one is enough.
    const bool hasSelection = lvCapList && lvCapList->currentRow() >= 0;
    if (cmdEdit) {
        cmdEdit->setEnabled(hasSelection);
        cmdRemove->setEnabled(hasSelection);
        cmdMoveUp->setEnabled(hasSelection);
        cmdMoveDown->setEnabled(hasSelection);
    }
    // Runs before the enabling pass because an update method may refill a combo or change its
    // choice, and the pass below reads that state.
    for (size_t i = 0; i < metadata.size(); ++i)
        if (mOptionObjects[i] && !metadata[i][mkUpdateInterfaceMethod].isEmpty())
            ExecMethod(metadata[i][mkUpdateInterfaceMethod], mOptionObjects[i]);
    for (size_t i = 0; i < metadata.size(); ++i) {
        if (!mOptionObjects[i] || metadata[i][mkEnableControl].isEmpty())
            continue;
        // A control that depends on another is enabled by a ticked check box, a chosen radio
        // button or a combo with a choice. It stays disabled if the named control does not exist
        // or is of another kind.
        bool enabled = false;
        // The first control with the name decides, whichever page it is on.
        for (QWidget* other : mOptionObjects) {
            if (!other || other->objectName() != metadata[i][mkEnableControl])
                continue;
            if (auto* box = qobject_cast<QCheckBox*>(other))
                enabled = box->isChecked();
            else if (auto* radio = qobject_cast<QRadioButton*>(other))
                enabled = radio->isChecked();
            else if (auto* combo = qobject_cast<QComboBox*>(other))
                enabled = combo->currentIndex() >= 0;
            break;
        }
        mOptionObjects[i]->setEnabled(enabled);
    }
    mUpdating = false;
}

void TfmOptionsBase::OnButtonClick(QWidget* sender)
{
    // Finds the button's row by the pointer, or by name and page, and runs its method. The search
    // ends at the first matching row, even if that one names no method.
    const QString name = ComponentName(sender->objectName());
    for (size_t i = 0; i < metadata.size(); ++i)
        if (mOptionObjects[i] == sender || (mOptionObjects[i] && mOptionObjects[i]->objectName() == name &&
                                            mOptionObjects[i]->property("ikFrame") == sender->property("ikFrame"))) {
            if (!metadata[i][mkMethod].isEmpty())
                ExecMethod(metadata[i][mkMethod], mOptionObjects[i]);
            return;
        }
}

// --- Capitalisation page ---

void TfmOptionsBase::LoadCapitalizationOptions()
{
    // One word a line, the form in which SaveOptions hands the text back.
    meTitleSort->setPlainText(TSortTitle::Articles().Lines().join(QLatin1Char('\n')));
    rgCapMethod->SetItemIndex(GetProperty(QStringLiteral("CapitalizationMethod")).toInt());
    ckApplyToInfosources->setChecked(GetProperty(QStringLiteral("ApplyCapitalizationToInfoSources")).toBool());
    ckAutoApplyCapOnExit->setChecked(GetProperty(QStringLiteral("AutoApplyCapOnExit")).toBool());
    // The -1 selects nothing, so the edit, remove and move buttons start disabled.
    FillCapList(-1);
}

void TfmOptionsBase::FillCapList(int select)
{
    // Setting flags and ticks on an item in the list fires itemChanged. Without this flag
    // CapListChanged would write the phrase back and start filling again in the middle of the
    // loop.
    mFillingCapList = true;
    lvCapList->clear();
    for (const QString& line : TCapitals::Phrases().Lines()) {
        const TCapPhrase phrase = TCapPhrase::FromLine(line);
        auto* item = new QListWidgetItem(phrase.text, lvCapList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The tick is the reverse of the field: a ticked phrase is capitalized at the start of a
        // title, an unticked one is copied there exactly. CapListChanged turns it back in the same
        // way.
        item->setCheckState(phrase.exactCopyAtStart ? Qt::Unchecked : Qt::Checked);
    }
    // Keeps the selection on a row that exists: after removing row 2 of 3, two phrases remain and
    // row 1 is selected. An empty list gives -1, no selection.
    if (select >= lvCapList->count())
        select = lvCapList->count() - 1;
    lvCapList->setCurrentRow(select);
    mFillingCapList = false;
    // Called directly because the list reports a row only when it changes, and the buttons must be
    // right in either case.
    UpdateInterface();
}

void TfmOptionsBase::CapListChanged(QListWidgetItem* item)
{
    if (mFillingCapList || !item)
        return;
    // The row doubles as the index into the phrases, as FillCapList adds one item for each line in
    // the same order. Sorting the list widget would break this.
    const int row = lvCapList->row(item);
    QStringList& lines = TCapitals::Phrases().Lines();
    if (row < 0 || row >= lines.size())
        return;
    TCapPhrase phrase = TCapPhrase::FromLine(lines[row]);
    phrase.exactCopyAtStart = item->checkState() != Qt::Checked;
    lines[row] = phrase.ToLine();
    FillCapList(row);
}

void TfmOptionsBase::cmdAddClick()
{
    // A new phrase is edited under row -1; after the dialog is confirmed, the last line is
    // selected.
    if (EditCapPhrase(-1, this))
        FillCapList(static_cast<int>(TCapitals::Phrases().Lines().size()) - 1);
}

void TfmOptionsBase::cmdEditClick()
{
    const int row = lvCapList->currentRow();
    if (row >= 0 && EditCapPhrase(row, this))
        FillCapList(row);
}

void TfmOptionsBase::cmdRemoveClick()
{
    const int row = lvCapList->currentRow();
    QStringList& lines = TCapitals::Phrases().Lines();
    if (row < 0 || row >= lines.size())
        return;
    lines.removeAt(row);
    // The same row number now belongs to the phrase that followed the removed one; FillCapList
    // steps back if that was the last.
    FillCapList(row);
}

void TfmOptionsBase::MoveCap(int delta)
{
    const int row = lvCapList->currentRow();
    QStringList& lines = TCapitals::Phrases().Lines();
    const int to = row + delta;
    // Stops at both ends: moving row 0 up gives -1, and moving the last row down gives the number
    // of lines.
    if (row < 0 || to < 0 || to >= lines.size())
        return;
    lines.swapItemsAt(row, to);
    // The selection follows the phrase, so repeated clicks keep moving the same one. Its place
    // matters because exceptions are applied from top to bottom.
    FillCapList(to);
}

// --- Methods the rows name ---

void TfmOptionsBase::TestWebCam(QWidget*)
{
    // The camera connection made here lasts until done disconnects it.
    if (TScannerFacade* scanner = GlobalScannerFacade())
        scanner->ConnectScanner(stWebcam);
}

void TfmOptionsBase::ProxySettings(QWidget*)
{
    if (Prefs)
        TfmProxySettings::OpenForm(this, Prefs->Proxy());
}

void TfmOptionsBase::RegenerateIndex(QWidget*)
{
    TFieldListManager* presets = FieldListManager();
    TDataFieldRefList* preset = presets ? presets->GetReassignIndexSortFields(TListType(kListTypeMain)) : nullptr;
    if (!preset)
        return;
    // Lets the user edit the sort fields first; cancelling returns before anything is sorted or
    // numbered.
    if (!TfmSelectKVXFields::OpenForm(preset, TListType(kListTypeMain), ftReassignIndexSort,
                                      LangText(QStringLiteral("IDS_28"), QStringLiteral(" for Index sequence")), this,
                                      false, QString()))
        return;
    TRootItem* root = CurrentRoot();
    if (!root || !root->ItemList())
        return;
    // The fields are fetched again after the dialog. If they are not a sort list, sorting is
    // skipped and the items are numbered in their present order.
    if (auto* sort = dynamic_cast<TSortFieldRefList*>(presets->GetReassignIndexSortFields(TListType(kListTypeMain))))
        root->ItemList()->Sort(sort);
    // Has to follow the sort, as the numbers are meant to follow the new order. The spin box is
    // reloaded afterwards because SaveOptions writes it back, and its old number would otherwise
    // replace the new NextIndex.
    root->AssignIndices();
    // The index field shows the number the collection hands out next.
    if (auto* spin = qobject_cast<QSpinBox*>(ControlOf(QStringLiteral("NextIndex"))))
        spin->setValue(GetProperty(QStringLiteral("NextIndex")).toInt());
}

void TfmOptionsBase::CheckConnection(QWidget* control)
{
    if (!dmGlobal)
        return;
    // Keeps the button from being pressed a second time while the check runs.
    control->setEnabled(false);
    // Override cursors are stacked, so each set needs its own restore; an early return between the
    // two would leave the busy cursor on.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QString text;
    const bool ok = dmGlobal->CheckConnection(text, this);
    QApplication::restoreOverrideCursor();
    control->setEnabled(true);
    // A failed check shows nothing from here; the text is used only on success.
    if (ok) {
        if (InfoHook())
            InfoHook()(text);
        else
            ShowInfoMessage(text);
    }
}

void TfmOptionsBase::RefreshImageScanner(QWidget*)
{
    LogMessage(QStringLiteral("fOptionsBase - RefreshImageScanner"), false, kLogTrace, CurrentLogLevel());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    mImageScannerList = ImageSourceLister() ? ImageSourceLister()() : QStringList();
    QApplication::restoreOverrideCursor();
    const QString text = LangText(QStringLiteral("strImageScannersFound"), QStringLiteral("%d image sources found."))
                             .replace(QStringLiteral("%d"), QString::number(mImageScannerList.size()));
    // Set before UpdateInterface, which runs UpdateImageScannerCombo through the combo's row; the
    // flag tells it to rebuild the combo from the new list.
    refreshImageScannersClicked = true;
    if (InfoHook())
        InfoHook()(text);
    else
        ShowInfoMessage(text);
    UpdateInterface();
}

void TfmOptionsBase::UpdateImageScannerCombo(QWidget* control)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    if (!combo)
        return;
    const QString stored = GetProperty(QStringLiteral("ImageScannerSource")).toString();
    // SANE names its devices "backend:device"; shown as the device and the interface.
    const auto shown = [](const QString& source) { return source + QStringLiteral(" - SANE"); };
    if (refreshImageScannersClicked) {
        // Cleared at once, so that the rebuild happens once for each refresh. Later calls would
        // otherwise drop a choice the user has made since.
        refreshImageScannersClicked = false;
        combo->clear();
        for (const QString& source : mImageScannerList)
            combo->addItem(shown(source));
        // A stored source that was not found gives -1 and leaves the combo without a choice.
        combo->setCurrentIndex(static_cast<int>(mImageScannerList.indexOf(stored)));
        combo->setEnabled(true);
        return;
    }
    // A disabled combo already shows the stored source, and a filled list means a refresh supplied
    // the items; both are left alone. After a refresh that found nothing, the next call passes and
    // shows the stored source again.
    if (!combo->isEnabled() || !mImageScannerList.isEmpty())
        return;
    combo->clear();
    if (!stored.isEmpty()) {
        // A SANE name such as "test:0" contains a colon; a stored text such as "Flatbed 1" does
        // not and is replaced by an empty one.
        if (!stored.contains(QLatin1Char(':'))) {
            // Not a device name SANE could give: forgotten.
            SetProperty(QStringLiteral("ImageScannerSource"), QString());
        } else {
            combo->addItem(shown(stored));
            combo->setCurrentIndex(0);
        }
    }
    // Until a refresh has listed the sources there is nothing to choose from, so the combo is for
    // display only.
    combo->setEnabled(false);
}

void TfmOptionsBase::ImageScannerComboChanged(QWidget* control)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    // The combo was filled in the order of mImageScannerList, so its index finds the plain device
    // name; the shown text has " - SANE" added and must not be stored. Before a refresh the list
    // is empty and nothing is written.
    if (combo && combo->currentIndex() >= 0 && combo->currentIndex() < mImageScannerList.size())
        SetProperty(QStringLiteral("ImageScannerSource"), mImageScannerList[combo->currentIndex()]);
}
