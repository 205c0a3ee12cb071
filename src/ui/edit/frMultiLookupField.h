#pragma once
// The values of one multi-value pick-list field as a read-only comma list,
// with a button that opens the pick dialog to choose them. The add screen's
// pre-fill settings use it for the values filled in automatically.
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class TClickableImage;
class TDataField;

class TfrmPrefillMultiLookup : public QWidget {
    Q_OBJECT
public:
    TfrmPrefillMultiLookup(QWidget* ownerForm, TDataField* field);

    QString Caption() const;
    void SetCaption(const QString& caption);
    // The values as comma text.
    QString Value() const;
    void SetValue(const QString& commaText);
    TDataField* Field() const { return mField; }
    void SetField(TDataField* field) { mField = field; }
    const QStringList& Values() const { return mStringList; }

    // The comma text of values: a value holding a comma or a double quote
    // goes in double quotes, inner quotes doubled.
    static QString CommaText(const QStringList& values);
    // The values of a comma text: split at commas only (blanks belong to
    // the values), quotes as CommaText writes them removed.
    static QStringList SplitCommaText(const QString& text);

    // Opens the pick dialog with the current values ticked; on OK the values
    // become the chosen entries' names.
    void imAddItemsClick();

    QLabel* laMultiLookupField;
    QLineEdit* edPreviewLookupField;
    TClickableImage* imAddItems;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RefreshPreview();

    QWidget* mForm;
    TDataField* mField;
    QStringList mStringList;
};
