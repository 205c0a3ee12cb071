/*
 * Holds the values of one pick-list field and shows them in a disabled edit, with an image beside
 * it that opens the pick dialog. mStringList is the real store; the edit's text is a display copy
 * that RefreshPreview rebuilds after SetValue and after a confirmed dialog. The values leave and
 * enter as one comma text, which CommaText writes and SplitCommaText reads back. The image does
 * nothing until a field is set, because the pick list is found from the field through the current
 * root's meta info.
 */
#include "ui/edit/frMultiLookupField.h"

#include "model/cDataFields.h"
#include "model/cLookupItems.h"
#include "model/cLookupLists.h"
#include "model/cLookupRefLists.h"
#include "model/cMetaInfo.h"
#include "model/cRootItem.h"
#include "ui/common/cAppSkins.h"
#include "ui/common/cClickableImage.h"
#include "ui/edit/fPickItemSelection.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmPrefillMultiLookup::TfrmPrefillMultiLookup(QWidget* ownerForm, TDataField* field)
    : QWidget(ownerForm), laMultiLookupField(new QLabel(QStringLiteral("Lookup Caption"), this)),
      edPreviewLookupField(new QLineEdit(this)), imAddItems(new TClickableImage(this)), mForm(ownerForm),
      mField(field)
{
    setObjectName(QStringLiteral("frmPrefillMultiLookup"));
    laMultiLookupField->setObjectName(QStringLiteral("laMultiLookupField"));
    edPreviewLookupField->setObjectName(QStringLiteral("edPreviewLookupField"));
    imAddItems->setObjectName(QStringLiteral("imAddItems"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    rows->addWidget(laMultiLookupField);
    auto* edit = new QHBoxLayout;
    edit->setSpacing(2);
    edit->addWidget(edPreviewLookupField, 1);
    edit->addWidget(imAddItems);
    rows->addLayout(edit);

    // The values change only through SetValue and the dialog, so the edit takes no typing; the
    // style sheet names the disabled state too, so that these colours show in it.
    edPreviewLookupField->setEnabled(false);
    const QString border = TAppSkins::GetBatchEditDisabledBorderColor().name();
    const QString fill = TAppSkins::GetBatchEditDisabledColor().name();
    edPreviewLookupField->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:disabled { background: %1; "
                                                       "border: 1px solid %2; }")
                                            .arg(fill, border));
    QFont font = ownerForm ? ownerForm->font() : laMultiLookupField->font();
    font.setBold(true);
    laMultiLookupField->setFont(font);
    QPalette palette = laMultiLookupField->palette();
    palette.setColor(QPalette::WindowText, TAppSkins::GetTextColor());
    laMultiLookupField->setPalette(palette);

    imAddItems->setFixedSize(21, 21);
    imAddItems->setCursor(Qt::PointingHandCursor);
    imAddItems->setFocusPolicy(Qt::NoFocus);
    // The Window colour set below is painted only with this on.
    imAddItems->setAutoFillBackground(true);
    QPalette imagePalette = imAddItems->palette();
    imagePalette.setColor(QPalette::Window, TAppSkins::GetPanelColor());
    imAddItems->setPalette(imagePalette);
    imAddItems->setScaledContents(true);
    const bool dark = TAppSkins::GetSkinType() == kSkinDark;
    // If the picture can't be loaded, an ellipsis keeps the button visible.
    if (!TAppSkins::LoadImage(TAppSkins::IconsFolder()
                                  + (dark ? QStringLiteral("multilookupfieldedit-darkskin.png")
                                          : QStringLiteral("multilookupfieldedit-lightskin.png")),
                              imAddItems))
        imAddItems->setText(QStringLiteral("…"));
    connect(imAddItems, &TClickableImage::clicked, this, &TfrmPrefillMultiLookup::imAddItemsClick);
    imAddItems->installEventFilter(this);
}

QString TfrmPrefillMultiLookup::Caption() const
{
    return laMultiLookupField->text();
}

void TfrmPrefillMultiLookup::SetCaption(const QString& caption)
{
    laMultiLookupField->setText(caption);
}

QString TfrmPrefillMultiLookup::Value() const
{
    return CommaText(mStringList);
}

void TfrmPrefillMultiLookup::SetValue(const QString& commaText)
{
    mStringList = SplitCommaText(commaText);
    RefreshPreview();
}

void TfrmPrefillMultiLookup::RefreshPreview()
{
    // Joined for reading, without quotes: the values "a" and "b,c" show as "a, b,c", so this text
    // must not be fed to SplitCommaText.
    edPreviewLookupField->setText(mStringList.join(QStringLiteral(", ")));
}

// The values a and b,c and d"e become a,"b,c","d""e". Blanks alone need no quotes, since the split
// keeps them.
QString TfrmPrefillMultiLookup::CommaText(const QStringList& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (QString value : values) {
        if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))) {
            // Inner quotes are doubled before the outer pair goes on; the other way round the
            // outer pair would be doubled too.
            value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            value = QLatin1Char('"') + value + QLatin1Char('"');
        }
        parts << value;
    }
    return parts.join(QLatin1Char(','));
}

// Walks the text once with two flags: quoted is on between an opening and a closing quote, where
// commas are plain text, and atStart is on until a value's first character is read. In a,"b,c" the
// first comma ends a, the quote opens the next value, and the inner comma lands in b,c.
QStringList TfrmPrefillMultiLookup::SplitCommaText(const QString& text)
{
    QStringList values;
    // Without this the append after the loop would turn an empty text into one empty value.
    if (text.isEmpty())
        return values;
    QString current;
    bool quoted = false;
    bool atStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row stand for one in the value, and the extra step of i skips
                // the second; a lone quote ends the quoting.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            values << current;
            current.clear();
            atStart = true;
            continue;
        }
        // Further inside a value a quote is ordinary text, as in 5"x.
        if (c == QLatin1Char('"') && atStart) {
            quoted = true;
            atStart = false;
            continue;
        }
        current += c;
        atStart = false;
    }
    // The last value has no comma behind it; the text "a," gives a and an empty value.
    values << current;
    return values;
}

void TfrmPrefillMultiLookup::imAddItemsClick()
{
    if (!mField)
        return;
    const QString caption = mField->Label_();
    TRootItem* root = CurrentRoot();
    TLookupListInfo* info =
        root && root->MetaInfo() ? root->MetaInfo()->LookupListInfoList().getListInfoFromField(mField) : nullptr;
    TLookupList* list = info ? info->List() : nullptr;
    if (!list)
        return;
    // The current values, each found or added in the pick list.
    TDataRefList selected(root, nullptr);
    for (const QString& name : std::as_const(mStringList))
        if (TLookupItem* item = list->GetLookupItemByName(name))
            selected.Add(item);
    if (TfmPickItemSelection::OpenForm(&TfmPickItemSelection::CreateInstance, mForm, info, caption, issPrefill,
                                       selected)) {
        // Reached only after OK, so a cancelled dialog leaves the values alone. The list is
        // rebuilt from the chosen entries, which drops a value that got no entry above.
        mStringList.clear();
        for (int i = 0; i < selected.Count(); ++i)
            if (auto* item = dynamic_cast<TLookupItem*>(selected.getItem(i)))
                mStringList << item->DisplayName();
        RefreshPreview();
    }
}

// The filter runs before the image handles the release itself. The image has no focus policy, so
// the click alone would leave the focus where it was. Focus outside the form is not touched, and
// the event still goes on to the image.
bool TfrmPrefillMultiLookup::eventFilter(QObject* watched, QEvent* event)
{
    // The button takes the focus from every control of the form.
    if (watched == imAddItems && event->type() == QEvent::MouseButtonRelease)
        if (QWidget* focused = QApplication::focusWidget(); focused && mForm && mForm->isAncestorOf(focused))
            focused->clearFocus();
    return QWidget::eventFilter(watched, event);
}
