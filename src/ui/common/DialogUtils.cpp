#include "ui/common/DialogUtils.h"

#include "services/DpiUtils.h"
#include "services/ProductInfo.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <memory>

namespace {
// What a message box's icon and margins take of its width.
constexpr int kMessageBoxMargins = 120;

int RunMessageBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
                  QMessageBox::StandardButton defaultButton)
{
    QWidget* owner = QApplication::activeWindow();
    // A long text (a long title in a question) is cut to fit the screen. The
    // box wraps its text at half the screen's width at most (500 pixels),
    // less its icon and margins: the text is measured a little narrower.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 800;
    const int textWidth = std::max(ScaleByDPI(120), std::min(screenWidth / 2, 500) - ScaleByDPI(kMessageBoxMargins));
    const QString shown = FitMessageText(text, QFontMetrics(QApplication::font("QMessageBoxLabel")), textWidth,
                                         MessageHeightOnScreen(owner, ScaleByDPI(200)));
    QMessageBox box(icon, ProductInfo::kProductTitle, shown, buttons, owner);
    box.setDefaultButton(defaultButton);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    case QMessageBox::Cancel:
        return mrCancel;
    default:
        return mrNone;
    }
}

QMessageBox::Icon IconFromFlags(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QStringList SplitMasks(const QString& masks)
{
    static const QRegularExpression separators(QStringLiteral("[; ]+"));
    return masks.split(separators, Qt::SkipEmptyParts);
}

// "Pictures (*.jpg *.png)" from a display name and a ";"-separated mask.
QString QtNameFilter(const TFileType& type)
{
    const QStringList masks = SplitMasks(type.mFileMask);
    QString name = type.mDisplayName.trimmed();
    // Many names show their masks already ("Comic Collections (*.ikv)"): the
    // dialog shows them once, in the space-separated form it reads.
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && name.endsWith(QLatin1Char(')')) && SplitMasks(name.mid(open + 1, name.size() - open - 2)) == masks)
        name = name.left(open).trimmed();
    return QStringLiteral("%1 (%2)").arg(name, masks.join(QLatin1Char(' ')));
}
} // namespace

QStringList QtNameFilters(const QString& filter)
{
    QStringList nameFilters;
    for (const TFileType& type : FileTypesFromFilter(filter))
        nameFilters.append(QtNameFilter(type));
    return nameFilters;
}

namespace {

int WrappedHeight(const QStringList& lines, const QFontMetrics& metrics, int width)
{
    return metrics.boundingRect(QRect(0, 0, width, 1 << 24), Qt::TextWordWrap, lines.join(QLatin1Char('\n'))).height();
}

} // namespace

QString FitMessageText(const QString& text, const QFontMetrics& metrics, int width, int maxHeight)
{
    // Rich text is left whole: cutting it could cut a tag in two.
    if (Qt::mightBeRichText(text))
        return text;
    width = std::max(width, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    bool changed = false;
    for (QString& line : lines) {
        QStringList words = line.split(QLatin1Char(' '));
        for (QString& word : words)
            if (metrics.horizontalAdvance(word) > width) {
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
                changed = true;
            }
        line = words.join(QLatin1Char(' '));
    }
    // Each round cuts the widest line to three quarters of its length; a
    // line at one row's width is as short as cutting makes sense.
    const int lineHeight = metrics.lineSpacing();
    while (WrappedHeight(lines, metrics, width) > std::max(maxHeight, lineHeight)) {
        auto widest = std::max_element(lines.begin(), lines.end(), [&metrics](const QString& a, const QString& b) {
            return metrics.horizontalAdvance(a) < metrics.horizontalAdvance(b);
        });
        const int advance = metrics.horizontalAdvance(*widest);
        if (advance <= width) {
            // Only many short lines are left: those before the last give way
            // to one ellipsis line.
            const QString ellipsis = QStringLiteral("\u2026");
            if (lines.size() <= 2)
                break;
            const bool marked = lines.at(lines.size() - 2) == ellipsis;
            lines.removeAt(lines.size() - (marked ? 3 : 2));
            if (!marked)
                lines.insert(lines.size() - 1, ellipsis);
        } else {
            *widest = metrics.elidedText(*widest, Qt::ElideMiddle, std::max(width, advance * 3 / 4));
        }
        changed = true;
    }
    return changed ? lines.join(QLatin1Char('\n')) : text;
}

int MessageHeightOnScreen(const QWidget* widget, int reserved)
{
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const int available = screen ? screen->availableGeometry().height() : 600;
    return std::max(available - reserved, 1);
}

void RunOffGraphicalThread(const std::function<void()>& work)
{
    if (QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued to this thread: a worker that ends before the loop runs still ends it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}

void ShowErrorMessage(const QString& text)
{
    RunMessageBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

int AskOkCancel(const QString& text)
{
    return RunMessageBox(QMessageBox::Information, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
}

int MessageBoxYesNoCancel(const QString& text, unsigned flags)
{
    QMessageBox::StandardButton defaultButton = QMessageBox::Yes;
    if ((flags & 0xF00) == MB_DEFBUTTON2)
        defaultButton = QMessageBox::No;
    else if ((flags & 0xF00) == MB_DEFBUTTON3)
        defaultButton = QMessageBox::Cancel;
    return RunMessageBox(IconFromFlags(flags), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                         defaultButton);
}

void ShowBusyCursor()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ShowNormalCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QList<TFileType> FileTypesFromFilter(const QString& filter)
{
    QList<TFileType> types;
    const QStringList pieces = filter.split(QLatin1Char('|'));
    if (filter.isEmpty())
        return types;
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        types.append({pieces.at(i), pieces.at(i + 1)});
    return types;
}

void ApplyFileDialogChoice(TFileDialogData& dialog, const QStringList& files, int fileTypeIndex)
{
    dialog.mFileName = files.value(0);
    dialog.mFilterIndex = fileTypeIndex;
    dialog.mFiles = files;
}

bool ExecuteFileDialog(TFileDialogData& dialog, QWidget* owner)
{
    QFileDialog fileDialog(owner, dialog.mTitle, dialog.mInitialDir);
    fileDialog.setAcceptMode(dialog.mSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fileDialog.setFileMode(dialog.mSave ? QFileDialog::AnyFile
                                        : (dialog.mAllowMultiSelect ? QFileDialog::ExistingFiles
                                                                    : QFileDialog::ExistingFile));
    if (!dialog.mDefaultExt.isEmpty())
        fileDialog.setDefaultSuffix(dialog.mDefaultExt);
    const QStringList nameFilters = QtNameFilters(dialog.mFilter);
    if (!nameFilters.isEmpty()) {
        fileDialog.setNameFilters(nameFilters);
        fileDialog.selectNameFilter(nameFilters.value(qBound(1, dialog.mFilterIndex, int(nameFilters.size())) - 1));
    }
    if (!dialog.mFileName.isEmpty())
        fileDialog.selectFile(dialog.mFileName);
    if (fileDialog.exec() != QDialog::Accepted)
        return false;
    const int typeIndex = int(nameFilters.indexOf(fileDialog.selectedNameFilter())) + 1;
    ApplyFileDialogChoice(dialog, fileDialog.selectedFiles(), typeIndex > 0 ? typeIndex : dialog.mFilterIndex);
    return true;
}

bool BrowseForFolder(const QString& caption, const QString& /*rootFolder*/, QString& folder, QWidget* owner,
                     const QString& startFolder)
{
    folder.clear();
    const QString chosen = QFileDialog::getExistingDirectory(owner, caption, startFolder);
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}

QSize ScaleFormBorders(const QSize& outer, const QSize& client, int dpi)
{
    return {client.width() + ScaleByDPI(outer.width() - client.width(), dpi),
            client.height() + ScaleByDPI(outer.height() - client.height(), dpi)};
}

void ScaleFormBordersByDPI(QWidget* form)
{
    if (!form)
        return;
    // Qt sizes a window by its client area; the frame belongs to the window
    // manager, so only what we add around the client can grow.
    const QSize outer = form->frameGeometry().size();
    const QSize client = form->size();
    const QSize scaled = ScaleFormBorders(outer, client, GetCurrentDPI());
    form->resize(client + (scaled - outer));
}

void GrowControlScaled(QWidget* control, int width, int height)
{
    if (!control)
        return;
    control->resize(control->width() + DPIExtra(width), control->height() + DPIExtra(height));
}

void ResetTrackBarThumb(QSlider* slider)
{
    if (!slider)
        return;
    // Every rule of the thumb goes (its pictures and sizes), then the plain one.
    static const QRegularExpression kHandleRules(QStringLiteral("QSlider::handle[^{]*\\{[^}]*\\}\\s*"));
    QString css = slider->styleSheet();
    css.remove(kHandleRules);
    const QString size = QStringLiteral("width: 14px; height: 14px; image: none; border-image: none;");
    css += QStringLiteral("QSlider::handle:horizontal { %1 margin: -5px 0; }\n"
                          "QSlider::handle:horizontal:disabled { %1 margin: -5px 0; }\n"
                          "QSlider::handle:horizontal:pressed { %1 margin: -5px 0; }\n")
               .arg(size);
    slider->setStyleSheet(css);
    slider->setProperty("thumbSize", 14);
}

QPoint GetCursorScreenPos()
{
    return QCursor::pos();
}

int GetTextWidth(const QString& text, const QFontMetrics& metrics)
{
    return metrics.horizontalAdvance(text);
}

QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    if (GetTextWidth(text, metrics) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    const int room = width - GetTextWidth(ellipsis, metrics);
    // Widths only grow with length: search the longest fitting prefix.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (GetTextWidth(text.left(middle), metrics) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return text.left(low) + ellipsis;
}

bool IsFocusableWithin(const QWidget* control, const QWidget* container)
{
    // Own flags, as the form designer sets them, not the effective state.
    // A widget counts as hidden only when it was hidden on purpose.
    const auto shown = [](const QWidget* w) {
        return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
    };
    const auto enabled = [](const QWidget* w) { return !w->testAttribute(Qt::WA_Disabled); };
    if (!control || !container || !enabled(control) || !shown(control) || qobject_cast<const QRadioButton*>(control))
        return false;
    return container->isAncestorOf(control) && shown(container) && enabled(container);
}
