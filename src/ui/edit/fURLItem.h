#pragma once
// The dialogs that edit one link of an item: its description, address (or
// local path) and, for links that are not plain web links, its type. The
// book and comic variants differ only in the types they offer. They are
// opened in callback mode from the links lists, so Next adds or steps to
// further links.
#include "ui/edit/fDataItemBase.h"

#include <QStringList>
#include <memory>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

class TfmURLItem : public TfmDataItemBase {
    Q_OBJECT
public:
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    ~TfmURLItem() override;

    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

    QLineEdit* edDescription = nullptr;
    QLineEdit* edURL = nullptr;
    QGroupBox* rgType = nullptr;

    // The chosen type's radio index; -1 for none.
    int TypeIndex() const;
    void SetTypeIndex(int index);
    // The stored type of each radio index and the captions shown.
    const QStringList& TypeValues() const { return mTypeValues; }
    QString CurrentURLType() const { return mCurrentURLType; }

protected:
    explicit TfmURLItem(QWidget* owner);

    void ShowItem(TDataItem* item) override;
    void UpdateFormCaption() override;
    void UpdateInterface() override;
    QWidget* DefaultActiveControl() override;
    void showEvent(QShowEvent* event) override;
    // Rebuilds the type choice; the base only updates the interface.
    virtual void InitTypeList();
    // Replaces the radio items by these captions and stored types.
    void SetTypes(const QStringList& captions, const QStringList& values);
    // The link's own fields (description, URL, type) from the controls.
    void WriteLink(TDataItem* item) const;

    QString mCurrentURLType;

private:
    QButtonGroup* mTypeButtons = nullptr;
    QVBoxLayout* mTypeLayout = nullptr;
    QStringList mTypeValues;
};

class TfmBookURLItem : public TfmURLItem {
    Q_OBJECT
public:
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

protected:
    explicit TfmBookURLItem(QWidget* owner);
    void ShowItem(TDataItem* item) override;
    void InitTypeList() override;
};

class TfmComicURLItem : public TfmURLItem {
    Q_OBJECT
public:
    static std::unique_ptr<TfmDataItemBase> CreateInstance(QWidget* owner);
    void UpdateItem(TDataItem* item, bool updateFromShallowCopies) override;

protected:
    explicit TfmComicURLItem(QWidget* owner);
    void ShowItem(TDataItem* item) override;
    void InitTypeList() override;
};
