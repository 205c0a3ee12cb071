#pragma once
// What every section (story) screen shares: the list type of sections, the
// section icons, Next always offered, and OK regenerating the section's
// search text.
#include "ui/edit/fDataItemBase.h"

class TfmSectionItemBase : public TfmDataItemBase {
    Q_OBJECT
public:
    void btOkClick();
    void btCancelClick();

protected:
    explicit TfmSectionItemBase(QWidget* owner);
    int GetListType() const override;
    void showEvent(QShowEvent* event) override;
};
