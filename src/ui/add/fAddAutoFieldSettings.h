#pragma once
// The pre-fill window: which fields every item added from the online
// database is given, with their values, and the two settings that decide
// when that happens. Settings mode is a normal dialog (main window); in
// drop-down mode it opens at a screen point just before items are added and
// its one button confirms the values and adds.
#include "model/cData.h"

#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TDataField;
class TPrefillField;
class TPrefillFieldRefList;

// One editor of the window and the entry it edits.
class TPrefillControl {
public:
    TPrefillControl(TPrefillField* field, QWidget* control, QLabel* label);
    ~TPrefillControl();
    TPrefillControl(const TPrefillControl&) = delete;
    TPrefillControl& operator=(const TPrefillControl&) = delete;
    TPrefillField* PrefillField() const { return mField; }
    QWidget* Control() const { return mControl; }
    QLabel* FieldLabel() const { return mFieldLabel; }

private:
    TPrefillField* mField;
    QWidget* mControl;
    QLabel* mFieldLabel;
};

// The purchase price of the pre-fill: a typed price, or the cover price
// less a discount.
class TfrmPurchasePricePrefill : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPurchasePricePrefill(QWidget* parent = nullptr);
    void SetCaption(const QString& text);
    void SetDiscountCaption(const QString& text);
    void SetAutoFillCoverPriceCaption(const QString& text);
    QString PurchasePrice() const;
    void SetPurchasePrice(const QString& value);
    bool UserCoverPrice() const;
    void SetUserCoverPrice(bool value);
    // "." or "," as decimal separator; 0 when empty or not a number.
    double Discount() const;
    // Empty for 0 or below.
    void SetDiscount(double value);

    QLabel* laPurchasePrice = nullptr;
    QLineEdit* edPurchasePrice = nullptr;
    QCheckBox* ckAutoFillWithCoverPrice = nullptr;
    QLabel* laDiscount = nullptr;
    QLineEdit* edDiscount = nullptr;

private:
    void ckAutoFillWithCoverPricePropertiesChange();
    void FitToTexts();
};

class TfmAddAutoFieldSettings : public QDialog {
    Q_OBJECT
public:
    using TFactory = std::function<TfmAddAutoFieldSettings*(QWidget* owner)>;

    // Drop-down mode at the point (the window's bottom-left corner) for the
    // status; true when the user confirmed (modal result 1).
    static bool OpenForm(QWidget* owner, const QPoint& bottomLeft, TCollectionStatus status);
    // Settings mode.
    static bool OpenForm(QWidget* owner);
    // The product's window; abstract in the base.
    static void SetInstanceFactory(TFactory factory);
    // The pre-fill list the window edits; the field-list manager's unless
    // set (tests).
    static void SetPrefillListOverride(TPrefillFieldRefList* list);
    // The field chooser behind the Fields button (the window layer above
    // this one sets it); none: the button only rebuilds the editors.
    using TFieldsDialog = std::function<void(QWidget* owner, TPrefillFieldRefList* list)>;
    static void SetFieldsDialog(TFieldsDialog dialog);
    static TPrefillFieldRefList* PrefillList();

    ~TfmAddAutoFieldSettings() override;

    void Prepare(bool settingsMode, const QPoint& bottomLeft, TCollectionStatus status);
    void BuildControls();
    void btFieldsClick();
    const std::vector<std::unique_ptr<TPrefillControl>>& Controls() const { return mControlList; }
    TPrefillControl* ControlFor(int fieldID) const;

    QScrollArea* sbControls = nullptr;
    QWidget* mControlArea = nullptr;
    QWidget* pnSettings = nullptr;
    QCheckBox* ckAlwaysShow = nullptr;
    QCheckBox* ckPrefillWhenNotShown = nullptr;
    QPushButton* btFields = nullptr;
    QPushButton* btAdd = nullptr;

    static constexpr int kFormWidth = 465;

protected:
    explicit TfmAddAutoFieldSettings(QWidget* owner);

    virtual void LoadDialogSettings();
    virtual void SaveDialogSettings();
    virtual QWidget* CreateFieldControl(TPrefillField* field, QLabel*& label, int& span, int& cellHeight);
    virtual void AddFieldControl(TPrefillField* field, QWidget* control, QLabel* label, int top, int left);
    virtual void ShowFieldValue(TPrefillControl& control);
    virtual void StoreFieldValue(TPrefillControl& control);

    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::vector<std::unique_ptr<TPrefillControl>> mControlList;
    QPoint mBottomLeft;
    bool mSettingsMode = true;
    TCollectionStatus mCollectionStatus = csInCollection;
    int mInitialTop = 0;
    int mInitialLeft = 0;
    bool mBuilt = false;
};

// The comic's window: purchase price, use-today dates, rating, quantity
// and custom label get editors of their own.
class TfmComicAddAutoFieldSettings : public TfmAddAutoFieldSettings {
    Q_OBJECT
public:
    explicit TfmComicAddAutoFieldSettings(QWidget* owner);
    // Makes this the window the openers create.
    static void Install();

protected:
    QWidget* CreateFieldControl(TPrefillField* field, QLabel*& label, int& span, int& cellHeight) override;
    void AddFieldControl(TPrefillField* field, QWidget* control, QLabel* label, int top, int left) override;
    void ShowFieldValue(TPrefillControl& control) override;
    void StoreFieldValue(TPrefillControl& control) override;
};
