/*
 * Puts the texts of a form into the current language. Attaching walks the form's named children,
 * stores each non-empty English text in the language table as the design text and keeps an entry
 * with the object, the kind of text and its key. Translating looks every entry up in the table and
 * sets the result through the setter that fits its kind; the table's change handler repeats this
 * step when the language changes. Standard dialog buttons have their texts set separately, from
 * the generic table.
 */
#include "ui/common/cFormTranslator.h"

#include "services/dLocalisation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>

namespace {

// A backslash and an n, not a real line break. The same pair separates the entries of a combo box
// or tab list within one stored text.
const QString kStoredBreak = QStringLiteral("\\n");

// Stored texts write a line break as the two characters "\n".
QString WithBreaks(QString text)
{
    return text.replace(kStoredBreak, QStringLiteral("\n"));
}

QString WithoutBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), kStoredBreak);
}

QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(WithoutBreaks(box->itemText(i)));
    return items;
}

QStringList TabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts.append(WithoutBreaks(tabs->tabText(i)));
    return texts;
}

// The entries of an item list stored as one multi-line text: the
// translation's where it has one, English for the others.
QStringList ItemTexts(const QString& english, const QString& translated)
{
    QStringList items = english.split(kStoredBreak);
    const QStringList translations = translated.split(kStoredBreak);
    // Splitting keeps empty parts, so entries match by position: Red, Green, Blue with the
    // translations Rot, (empty), Blau gives Rot, Green, Blau. Surplus translations are ignored,
    // and the result has as many entries as the English list.
    for (qsizetype i = 0; i < items.size() && i < translations.size(); ++i)
        if (!translations.at(i).isEmpty())
            items[i] = translations.at(i);
    for (QString& item : items)
        item = WithBreaks(item);
    return items;
}

// An action's tool tip is its own only when it differs from the one Qt
// derives from the text.
bool HasOwnToolTip(const QAction* action)
{
    // Qt drops the mnemonic mark when it derives a tool tip: the text "&Open" with the tool tip
    // "Open" therefore counts as having none of its own.
    QString derived = action->text();
    derived.remove(QLatin1Char('&'));
    return !action->toolTip().isEmpty() && action->toolTip() != derived && action->toolTip() != action->text();
}

const char* ButtonKey(QDialogButtonBox::StandardButton button)
{
    using namespace DialogButtonKeys;
    switch (button) {
    case QDialogButtonBox::Ok: return kOK;
    case QDialogButtonBox::Cancel: return kCancel;
    case QDialogButtonBox::Yes: return kYes;
    case QDialogButtonBox::No: return kNo;
    case QDialogButtonBox::Abort: return kAbort;
    case QDialogButtonBox::Retry: return kRetry;
    case QDialogButtonBox::Ignore: return kIgnore;
    case QDialogButtonBox::YesToAll: return kYesToAll;
    case QDialogButtonBox::NoToAll: return kNoToAll;
    case QDialogButtonBox::Help: return kHelp;
    case QDialogButtonBox::Close: return kClose;
    case QDialogButtonBox::Save: return kSave;
    case QDialogButtonBox::SaveAll: return kAll;
    case QDialogButtonBox::Discard: return kDiscard;
    case QDialogButtonBox::Apply: return kApply;
    case QDialogButtonBox::Reset: return kReset;
    // Null tells TranslateButtonBox to leave the button's text alone; buttons added to a box with
    // a text of their own end up here too.
    default: return nullptr;
    }
}

void TranslateButtonBox(QDialogButtonBox* box)
{
    const TLangTable& generic = dmLocalisation().siLangGeneric;
    for (QAbstractButton* button : box->buttons())
        if (const char* key = ButtonKey(box->standardButton(button)))
            button->setText(generic.GetText(QString::fromLatin1(key)));
}

} // namespace

TFormTranslator::TFormTranslator(TLangTable& table)
    : mTable(table)
{
}

TFormTranslator::~TFormTranslator()
{
    // The handler captures this object, so it must be removed before the object is gone. An id of
    // 0 means that none was registered.
    if (mHandlerId)
        mTable.RemoveChangeLanguageHandler(mHandlerId);
}

void TFormTranslator::Attach(QWidget* form)
{
    mForm = form;
    // The English texts must be recorded before the first Translate, which overwrites them in the
    // controls.
    CollectDesignTexts();
    // Attaching again reuses the registered handler, so a language change still translates only
    // once.
    if (!mHandlerId)
        mHandlerId = mTable.AddChangeLanguageHandler([this] { Translate(); });
    Translate();
}

void TFormTranslator::CollectDesignTexts()
{
    if (!mForm)
        return;
    const QString formKey = mForm->objectName();
    if (!formKey.isEmpty()) {
        Record(mForm, TKind::WindowTitle, TLangSection::Captions, formKey, mForm->windowTitle());
        Record(mForm, TKind::ToolTip, TLangSection::Hints, formKey, mForm->toolTip());
    }
    // The search goes through the whole tree below the form, not only its direct children. A form
    // without a name loses only its own title and tool tip; its children are still recorded.
    for (QObject* child : mForm->findChildren<QObject*>())
        RecordObject(child);
}

void TFormTranslator::RecordObject(QObject* object)
{
    const QString key = object->objectName();
    // The name is the key in the table, so unnamed objects cannot be translated. Qt gives its
    // internal child widgets names that start with "qt_".
    if (key.isEmpty() || key.startsWith(QLatin1String("qt_")))
        return;
    if (auto* action = qobject_cast<QAction*>(object)) {
        Record(action, TKind::Text, TLangSection::Captions, key, action->text());
        if (HasOwnToolTip(action))
            Record(action, TKind::ToolTip, TLangSection::Hints, key, action->toolTip());
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return;
    // The first matching type decides which text is recorded, and the setter in Apply must cover
    // the same types. A new kind of control needs a branch in both places.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        Record(button, TKind::Text, TLangSection::Captions, key, button->text());
    else if (auto* label = qobject_cast<QLabel*>(widget))
        Record(label, TKind::Text, TLangSection::Captions, key, label->text());
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        Record(group, TKind::Title, TLangSection::Captions, key, group->title());
    else if (auto* menu = qobject_cast<QMenu*>(widget))
        Record(menu, TKind::Title, TLangSection::Captions, key, menu->title());
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        Record(edit, TKind::Placeholder, TLangSection::Captions, key, edit->placeholderText());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        Record(combo, TKind::ComboItems, TLangSection::Items, key, ComboItems(combo).join(kStoredBreak));
    else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
        Record(tabs, TKind::TabTexts, TLangSection::Items, key, TabTexts(tabs).join(kStoredBreak));
    // Reached for every named widget, including those that match no branch above.
    Record(widget, TKind::ToolTip, TLangSection::Hints, key, widget->toolTip());
}

void TFormTranslator::Record(QObject* object, TKind kind, TLangSection section, const QString& key, const QString& english)
{
    // Without an entry Apply does not touch the control, so a label that is empty now and filled
    // while the program runs keeps its text on a language change.
    if (english.isEmpty())
        return;
    // A name seen before (two controls of one name, or a second walk) keeps
    // its first English text and its first control.
    for (const TEntry& entry : std::as_const(mEntries))
        if (entry.section == section && entry.key == key)
            return;
    // Combo box and tab texts had their breaks converted entry by entry before they were joined,
    // so they go in as they are.
    mTable.SetDesignText(section, key, kind == TKind::ComboItems || kind == TKind::TabTexts ? english : WithoutBreaks(english));
    mEntries.append({object, kind, section, key});
}

void TFormTranslator::Translate()
{
    // An entry whose object pointer has become null is skipped, since controls may be destroyed
    // while the form lives on.
    for (const TEntry& entry : std::as_const(mEntries))
        if (entry.object)
            Apply(entry);
    // Boxes are searched for on each pass, so one created after Attach is covered too. Running
    // after the entries, the generic text wins for a standard button that also has an entry.
    if (mForm)
        for (QDialogButtonBox* box : mForm->findChildren<QDialogButtonBox*>())
            TranslateButtonBox(box);
}

void TFormTranslator::Apply(const TEntry& entry) const
{
    const QString stored = mTable.Text(entry.section, entry.key);
    const QString text = WithBreaks(stored);
    QObject* object = entry.object.data();
    switch (entry.kind) {
    case TKind::WindowTitle:
        // The plain cast relies on Record having stored this kind with a widget only; the
        // placeholder, combo box and tab kinds rely on the same pairing.
        static_cast<QWidget*>(object)->setWindowTitle(text);
        break;
    // Three unrelated classes share this kind, so the object's type picks the setter.
    case TKind::Text:
        if (auto* action = qobject_cast<QAction*>(object))
            action->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(object))
            button->setText(text);
        else if (auto* label = qobject_cast<QLabel*>(object))
            label->setText(text);
        break;
    case TKind::Title:
        if (auto* group = qobject_cast<QGroupBox*>(object))
            group->setTitle(text);
        else if (auto* menu = qobject_cast<QMenu*>(object))
            menu->setTitle(text);
        break;
    case TKind::Placeholder:
        static_cast<QLineEdit*>(object)->setPlaceholderText(text);
        break;
    case TKind::ToolTip:
        if (auto* action = qobject_cast<QAction*>(object))
            action->setToolTip(text);
        else
            static_cast<QWidget*>(object)->setToolTip(text);
        break;
    case TKind::ComboItems: {
        auto* combo = static_cast<QComboBox*>(object);
        // Uses the stored text, not the converted one: with the breaks already converted there
        // would be no separators left to split on.
        const QStringList items = ItemTexts(mTable.DesignText(entry.section, entry.key), stored);
        // Texts are replaced in place, which keeps the current selection and the items' data.
        // Items beyond the recorded list keep the text they have.
        for (int i = 0; i < combo->count() && i < items.size(); ++i)
            combo->setItemText(i, items.at(i));
        break;
    }
    case TKind::TabTexts: {
        auto* tabs = static_cast<QTabWidget*>(object);
        // As for combo boxes, the design text fills in for tabs that the translation leaves empty.
        const QStringList texts = ItemTexts(mTable.DesignText(entry.section, entry.key), stored);
        for (int i = 0; i < tabs->count() && i < texts.size(); ++i)
            tabs->setTabText(i, texts.at(i));
        break;
    }
    }
}
