#include "ui/edit/fSectionItemBase.h"

#include "model/cRootItem.h"
#include "storage/cSection.h"
#include "ui/common/cAppSkins.h"

#include <QPushButton>

TfmSectionItemBase::TfmSectionItemBase(QWidget* owner) : TfmDataItemBase(owner)
{
    // OK and Cancel are the section's own.
    disconnect(btOK, &QPushButton::clicked, this, nullptr);
    disconnect(btCancel, &QPushButton::clicked, this, nullptr);
    connect(btOK, &QPushButton::clicked, this, &TfmSectionItemBase::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TfmSectionItemBase::btCancelClick);
}

int TfmSectionItemBase::GetListType() const
{
    return kListTypeSection;
}

void TfmSectionItemBase::showEvent(QShowEvent* event)
{
    TfmDataItemBase::showEvent(event);
    btNext->setVisible(true);
}

void TfmSectionItemBase::btOkClick()
{
    // The search text is made from what the screen shows.
    if (auto* section = dynamic_cast<TSection*>(mItem)) {
        UpdateItem(section, true);
        section->GenerateSearchString();
    }
    TfmDataItemBase::btOkClick();
}

void TfmSectionItemBase::btCancelClick()
{
    // The close query asks (when the setting wants it and the controls
    // differ from the story as shown) and tells the caller.
    reject();
}
