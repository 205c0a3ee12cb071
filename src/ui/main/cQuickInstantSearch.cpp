#include "ui/main/cQuickInstantSearch.h"

#include <QLineEdit>

TInstantSearchBase::TInstantSearchBase(QLineEdit* editor, QWidget* popupParent)
    : QObject(editor), mEditor(editor), mPopupParent(popupParent)
{
    if (editor)
        connect(editor, &QLineEdit::textEdited, this, [this] {
            if (OnInstantSearchEditorChanged)
                OnInstantSearchEditorChanged();
        });
}

TInstantSearchBase::~TInstantSearchBase() = default;

void TInstantSearchBase::Activate(bool active)
{
    mActive = active;
    if (!active)
        HideInstantSearchPopup(false);
}

void TInstantSearchBase::SwitchView(TInstantSearchView view, int itemHeight, int labelHeight)
{
    mView = view;
    mItemHeight = itemHeight;
    mLabelHeight = labelHeight;
}

void TInstantSearchBase::HideInstantSearchPopup(bool /*restore*/)
{
    mPopupVisible = false;
}

void TInstantSearchBase::Reset()
{
    HideInstantSearchPopup(false);
}

void TInstantSearchBase::HandleInstantSearchMouseClick(QObject* receiver)
{
    if (!mPopupVisible)
        return;
    for (QObject* object = receiver; object; object = object->parent())
        if (object == mEditor.data())
            return;
    HideInstantSearchPopup(false);
}

void TInstantSearchBase::InstantSearchCoverDownloadFinished(int /*index*/)
{
    ++mCoverDownloadsFinished;
}

void TInstantSearchBase::OnTextEditorMouseDown(QMouseEvent* /*event*/) {}

void TQuickInstantSearch::SetSelectedResult(TDataObject* result)
{
    mSelectedResult = result;
    mPopupVisible = result != nullptr;
}
