// ui/ExerciseWindowWidget.h — the exercise window: the statement and the questions of an exercise file,
// an answer field per question, "V\xE9rifier" and "Enregistrer mes r\xE9ponses", over
// app/ExerciseWindow. A window of its own beside the main window, not modal, so that the
// student's transfers and curves stay at hand while answering.
#pragma once

#include <vector>

#include <QWidget>

#include "app/ExerciseWindow.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qor::ui {

class ExerciseWindowWidget : public QWidget {
    Q_OBJECT
public:
    explicit ExerciseWindowWidget(QWidget* parent = nullptr);

    // What "Ouvrir un exercice" opens its dialog with.
    [[nodiscard]] FileDialogRequest OpenRequest() const;
    // Opens the exercise file and shows the window over it; false when the file did not read
    // (its problem was shown) and the window keeps what it had.
    bool OpenFile(const QString& path);

public slots:
    void onVerify();
    void onSaveAnswers();
    void onLoadTransfers();

signals:
    // "Charger les transferts de l'exercice" ran the script into the table.
    void tableChanged();

private:
    void showExercise();
    [[nodiscard]] std::vector<std::string> answers() const;

    ExerciseWindow m_window;
    QLabel* m_title = nullptr;
    QPlainTextEdit* m_statement = nullptr;
    QLabel* m_script = nullptr;
    QPushButton* m_loadTransfers = nullptr;
    QScrollArea* m_area = nullptr;
    QLineEdit* m_student = nullptr;
    std::vector<QLineEdit*> m_answers;
    std::vector<QLabel*> m_marks;
    std::vector<QLabel*> m_hints;
};

}  // namespace qor::ui
