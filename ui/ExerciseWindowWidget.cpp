// ui/ExerciseWindowWidget.cpp — the exercise window.
#include "ui/ExerciseWindowWidget.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/QtText.h"
#include "ui/Widgets.h"

namespace qor::ui {
namespace {

// The name of a question's control: "answerEdit3".
QString QuestionControl(const char* role, std::size_t index) {
    return QLatin1String(role) + QString::number(index + 1);
}

// Returns style sheet text for a mark label. Wrong and Unreadable share the red, so only the
// label's text tells them apart; values without a case of their own get plain grey.
QString MarkColour(Mark mark) {
    switch (mark) {
        case Mark::Right: return QStringLiteral("color: #006400; font-weight: bold;");
        case Mark::Wrong:
        case Mark::Unreadable: return QStringLiteral("color: #B00000; font-weight: bold;");
        default: return QStringLiteral("color: #505050;");
    }
}

}  // namespace

// Builds the fixed parts once: title, statement, script row, scroll area and bottom row. The
// question rows are made by showExercise each time a file opens, and m_area stays empty until
// then. Qt::Window makes this a separate window even with a parent, which still owns it.
ExerciseWindowWidget::ExerciseWindowWidget(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ExerciseWindow"));
    setWindowTitle(QStringLiteral("Exercice"));

    m_title = Named(new QLabel(this), "titleLabel");
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    m_title->setFont(big);
    m_title->setWordWrap(true);
    m_statement = Named(new QPlainTextEdit(this), "statementText");
    m_statement->setReadOnly(true);
    KeepTabsOut(m_statement);
    m_statement->setAccessibleName(QStringLiteral("\u00C9nonc\u00E9"));
    m_statement->setMaximumHeight(110);
    m_script = Named(new QLabel(this), "scriptLabel");
    m_script->setWordWrap(true);
    m_script->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_loadTransfers = Named(new QPushButton(QStringLiteral("&Charger les transferts de l'exercice"), this),
                            "loadTransfersButton");
    m_area = Named(new QScrollArea(this), "questionsArea");
    // The scroll area resizes its content to its own width, so the wrapped captions reflow when
    // the window changes size.
    m_area->setWidgetResizable(true);

    m_student = Named(new QLineEdit(this), "studentEdit");
    auto* studentLabel = Named(new QLabel(QStringLiteral("&Nom de l'\u00E9tudiant :"), this), "studentLabel");
    studentLabel->setBuddy(m_student);
    auto* verify = Named(new QPushButton(QStringLiteral("&V\u00E9rifier"), this), "verifyButton");
    auto* save = Named(new QPushButton(QStringLiteral("&Enregistrer mes r\u00E9ponses"), this), "saveButton");
    auto* close = Named(new QPushButton(QStringLiteral("Fermer"), this), "closeButton");
    connect(m_loadTransfers, &QPushButton::clicked, this, &ExerciseWindowWidget::onLoadTransfers);
    connect(verify, &QPushButton::clicked, this, &ExerciseWindowWidget::onVerify);
    connect(save, &QPushButton::clicked, this, &ExerciseWindowWidget::onSaveAnswers);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* scriptRow = new QHBoxLayout;
    scriptRow->addWidget(m_script, 1);
    scriptRow->addWidget(m_loadTransfers);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(studentLabel);
    bottom->addWidget(m_student, 1);
    bottom->addWidget(verify);
    bottom->addWidget(save);
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_statement);
    layout->addLayout(scriptRow);
    layout->addWidget(m_area, 1);
    layout->addLayout(bottom);
    resize(640, 560);
}

FileDialogRequest ExerciseWindowWidget::OpenRequest() const {
    return m_window.OpenRequest();
}

// A failed open returns before any widget is touched, so the questions and the answers typed so
// far stay on screen. After a success, raise and activateWindow bring forward a window that was
// already open behind another.
bool ExerciseWindowWidget::OpenFile(const QString& path) {
    if (!m_window.Open(NativePath(path)).opened) return false;
    showExercise();
    show();
    raise();
    activateWindow();
    return true;
}

// Fills the window from the view of the exercise just opened. The fixed widgets are updated in
// place, while the question rows are built anew in a fresh box, so answers typed for the former
// exercise are dropped.
void ExerciseWindowWidget::showExercise() {
    const ExerciseView& view = m_window.View();
    setWindowTitle(ToQt(m_window.Caption()));
    m_title->setText(ToQt(view.title));
    SetMemoLines(*m_statement, view.statement);
    m_statement->setVisible(!view.statement.empty());
    QStringList script;
    for (const std::string& line : view.script) script << ToQt(line);
    m_script->setText(QStringLiteral("Transferts de l'exercice : ") + script.join(QStringLiteral(" ; ")));
    // An exercise without a script shows neither the script line nor the button that loads it.
    m_script->setVisible(!view.script.empty());
    m_loadTransfers->setVisible(!view.script.empty());

    // The box has no parent yet; m_area takes ownership of it in setWidget.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("questionsBox"));
    // The layout must be on the box before setWidget is called, otherwise the scroll area would
    // not show the box.
    auto* column = new QVBoxLayout(box);
    // These lists point to children of the former box, which setWidget deletes below. Emptying
    // them first leaves no pointer to a deleted widget.
    m_answers.clear();
    m_marks.clear();
    m_hints.clear();
    for (std::size_t i = 0; i < view.questions.size(); ++i) {
        const ExerciseQuestionView& q = view.questions[i];
        auto* caption = new QLabel(ToQt(q.caption), box);
        caption->setObjectName(QuestionControl("questionLabel", i));
        caption->setWordWrap(true);
        auto* answer = new QLineEdit(box);
        answer->setObjectName(QuestionControl("answerEdit", i));
        // The expected form of the answer shows only while the field is empty, and is never part
        // of text().
        answer->setPlaceholderText(ToQt(q.answerForm));
        answer->setAccessibleName(ToQt(q.caption));
        caption->setBuddy(answer);
        // Return in one field verifies all the answers, not just that one.
        connect(answer, &QLineEdit::returnPressed, this, &ExerciseWindowWidget::onVerify);
        auto* mark = new QLabel(box);
        mark->setObjectName(QuestionControl("markLabel", i));
        mark->setMinimumWidth(90);
        auto* hint = new QLabel(box);
        hint->setObjectName(QuestionControl("hintLabel", i));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("font-style: italic;"));
        // Hints stay hidden until onVerify receives a text for them.
        hint->hide();
        auto* row = new QHBoxLayout;
        row->addWidget(answer, 1);
        row->addWidget(mark);
        column->addWidget(caption);
        column->addLayout(row);
        column->addWidget(hint);
        column->addSpacing(6);
        // The three lists grow together, so index i means the same question in each of them and in
        // view.questions; onVerify and answers() depend on it.
        m_answers.push_back(answer);
        m_marks.push_back(mark);
        m_hints.push_back(hint);
    }
    column->addStretch(1);
    m_area->setWidget(box);  // the former questions go with their box
    // An exercise may have no question, in which case there is no first field to focus.
    if (!m_answers.empty()) m_answers.front()->setFocus();
}

// Gives one text per question in display order. Blank fields are kept as empty strings, since
// leaving them out would shift the later answers to the wrong questions.
std::vector<std::string> ExerciseWindowWidget::answers() const {
    std::vector<std::string> texts;
    texts.reserve(m_answers.size());
    for (const QLineEdit* edit : m_answers) texts.push_back(FromQt(edit->text()));
    return texts;
}

// Marks are matched to rows by position and the loop stops at the shorter list: 5 marks for 4 rows
// fill 4 rows. m_hints is as long as m_marks, so the one bound covers both.
void ExerciseWindowWidget::onVerify() {
    const std::vector<QuestionMark> marks = m_window.Verify(answers());
    for (std::size_t i = 0; i < marks.size() && i < m_marks.size(); ++i) {
        m_marks[i]->setText(ToQt(marks[i].text));
        m_marks[i]->setStyleSheet(MarkColour(marks[i].mark));
        m_hints[i]->setText(ToQt(marks[i].hint));
        // A later check that brings no hint hides the one shown before.
        m_hints[i]->setVisible(!marks[i].hint.empty());
    }
}

// Takes the student's name and the answers as they stand in the fields, so saving does not need a
// check beforehand.
void ExerciseWindowWidget::onSaveAnswers() {
    (void)m_window.SaveAnswers(FromQt(m_student->text()), answers());
}

void ExerciseWindowWidget::onLoadTransfers() {
    (void)m_window.LoadTransfers();
    // Emitted whatever LoadTransfers returned, since its result is dropped.
    emit tableChanged();
}

}  // namespace qor::ui
