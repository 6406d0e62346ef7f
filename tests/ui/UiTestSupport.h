// tests/ui/UiTestSupport.h — what the window suites share: answered platform dialogs, a clean
// library state, the windows created as the program creates them, and a way to act inside a
// modal dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "core/Text.h"
#include "app/PlotWindow.h"
#include "responses/FrequencyCurves.h"
#include "responses/ResponseBuffers.h"
#include "responses/TimeSimulation.h"
#include "storage/ConfigFile.h"
#include "formula/TransferTable.h"
#include "tests/support/CaptureSink.h"
#include "tests/support/ProcessState.h"
#include "tests/support/ScriptedPrompt.h"
#include "ui/Application.h"
#include "ui/DesktopDialogs.h"
#include "ui/Main_QOR.h"

namespace qor::test {

// File and font dialogs answered by the test; every request is recorded.
struct AnsweredDialogs final : ui::DesktopDialogs {
    std::optional<QString> fileAnswer;
    std::optional<QFont> fontAnswer;
    std::vector<ui::FileRequest> openRequests;
    std::vector<ui::FileRequest> saveRequests;

    std::optional<QString> OpenFileName(QWidget*, const ui::FileRequest& request) override {
        openRequests.push_back(request);
        return fileAnswer;
    }
    std::optional<QString> SaveFileName(QWidget*, const ui::FileRequest& request) override {
        saveRequests.push_back(request);
        return fileAnswer;
    }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return fontAnswer; }
};

// Every module of the library back at its start-up state, the capture sink installed.
inline void ResetLibraryState(CaptureSink& sink) {
    SetMessageSink(&sink);
    FreeAll();
    InitTransferTable();
    ResetProcessState();
}

// The child of `parent` with that object name; a missing control ends the suite, since every
// test after it would only fail for the same reason.
template <class T>
T* Find(const QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (child == nullptr) qFatal("no control named %s", name);
    return child;
}

// What a window suite keeps between init() and cleanup().
struct WindowSession {
    std::int64_t bytesAtStart = 0;
};

// The windows created as the program creates them, over a library at its start-up state, and the
// main window shown; false when it could not be shown.
inline bool OpenMainWindow(CaptureSink& sink, AnsweredDialogs& dialogs, ui::QorForms& forms, ui::TQOR*& w,
                           WindowSession* session = nullptr) {
    ResetLibraryState(sink);
    sink = CaptureSink{};
    dialogs = AnsweredDialogs{};
    if (session != nullptr) session->bytesAtStart = AllocatedBytes;
    forms = ui::CreateForms(dialogs);
    w = forms.qor.get();
    w->show();
    return QTest::qWaitForWindowExposed(w);
}

// The windows gone and the library's table and buffers back to empty. Returns what the test
// left behind, empty when nothing: counted bytes the table and the buffers do not account for, a
// plot window still marked open, a copy's black-and-white mode not given back. The rest of the
// process-wide state is reset without a word: the drawings leave the plot and text settings, the
// commands the compilation state and the file commands' names, as the program itself does.
inline QString CloseMainWindow(ui::QorForms& forms, const WindowSession* session = nullptr) {
    forms = ui::QorForms{};
    FreeAll();
    InitTransferTable();
    QStringList left;
    if (gPlotWindow.PlotMode != ShownPlot::None) left << QStringLiteral("gPlotWindow.PlotMode");
    if (gPlot.blackAndWhite) left << QStringLiteral("gPlot.blackAndWhite");
    ResetPlotSettings();
    ResetTextSettings();
    ResetPlotWindowState();
    ResetCompilationState();
    ResetConfigFileState();  // before the byte count: its buffer holds counted bytes
    if (session != nullptr && AllocatedBytes != session->bytesAtStart) {
        left << QStringLiteral("%1 counted bytes").arg(AllocatedBytes - session->bytesAtStart);
    }
    SetMessageSink(nullptr);
    return left.join(QStringLiteral(", "));
}

// Runs `action` on the modal dialog as soon as one is shown (the caller then opens it). The
// timer is returned so that a test expecting no dialog can delete it afterwards.
inline QTimer* WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
    return timer;
}

}  // namespace qor::test
