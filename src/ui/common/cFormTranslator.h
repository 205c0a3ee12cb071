#pragma once
// Re-texts a window in the active language. It records the English texts of
// the window and of its named controls and actions into the window's
// translation table (captions, hints and item lists, keyed by object name),
// then sets their texts from the table now and after every change of
// language; switching back to English restores the recorded texts.
//
// Declare it after the window's table, so that it goes first, and call
// Attach once the window's controls exist. A text the window's code sets at
// run time comes from the table's strings: set it again in a change handler
// added after Attach, which runs after this one.
#include "services/cLangTable.h"

#include <QList>
#include <QPointer>

class QObject;
class QWidget;

class TFormTranslator {
public:
    explicit TFormTranslator(TLangTable& table);
    ~TFormTranslator();
    TFormTranslator(const TFormTranslator&) = delete;
    TFormTranslator& operator=(const TFormTranslator&) = delete;

    // Records the window's texts and translates it.
    void Attach(QWidget* form);
    // Records controls added since Attach (recorded ones keep their English).
    void CollectDesignTexts();
    // Sets every recorded text, and the standard buttons of button boxes,
    // from the active language.
    void Translate();

private:
    enum class TKind { WindowTitle, Text, Title, Placeholder, ToolTip, ComboItems, TabTexts };
    struct TEntry {
        QPointer<QObject> object;
        TKind kind;
        TLangSection section;
        QString key;
    };

    void Record(QObject* object, TKind kind, TLangSection section, const QString& key, const QString& english);
    void RecordObject(QObject* object);
    void Apply(const TEntry& entry) const;

    TLangTable& mTable;
    QPointer<QWidget> mForm;
    QList<TEntry> mEntries;
    int mHandlerId = 0;
};
