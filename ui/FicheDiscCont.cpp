// ui/FicheDiscCont.cpp — the conversion dialog's widgets over the library's commands.
#include "ui/FicheDiscCont.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace qor::ui {

// Carries one conversion from the inspector's prepared values to the library command, with the
// widgets in between. The constructor builds the controls once; ShowModal refills them at each
// showing from m_conversion, its own copy of the prepared values, after ConversionFormShow has run
// on that copy. onApplyConversion writes the texts back into the same copy, runs the command with
// it and closes the dialog with Accepted, while the other button closes it with Rejected. The
// caller's object is const here and stays as it was.
TFormDisCont::TFormDisCont(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormDisCont"));
    setWindowTitle(QStringLiteral("Transformation Continu -> Discret"));
    setModal(true);

    m_label1 = new QLabel(QStringLiteral("Transformation à appliquer"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_boxDisCont = new QComboBox(this);
    m_boxDisCont->setObjectName(QStringLiteral("BoxDisCont"));
    m_boxDisCont->setEditable(true);
    // Text typed by hand is accepted but not added to the list, so the choices remain those
    // ShowModal loaded.
    m_boxDisCont->setInsertPolicy(QComboBox::NoInsert);
    m_boxDisCont->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_label1->setBuddy(m_boxDisCont);
    m_label2 = new QLabel(QStringLiteral("Période d'échantillonnage en secondes"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_editTEch = new QLineEdit(this);
    m_editTEch->setObjectName(QStringLiteral("EditTEch"));
    m_label2->setBuddy(m_editTEch);
    m_pulsationLabel = new QLabel(QStringLiteral("Pulsation d'accord en rad/s"), this);
    m_pulsationLabel->setObjectName(QStringLiteral("pulsationLabel"));
    m_pulsationEdit = new QLineEdit(this);
    m_pulsationEdit->setObjectName(QStringLiteral("pulsationEdit"));
    m_pulsationEdit->setPlaceholderText(QStringLiteral("automatique"));
    m_pulsationEdit->setToolTip(
        QStringLiteral("Tustin prédistordu : pulsation où les réponses coïncident ; pôles-zéros adaptés "
                       "d'un transfert à intégrateur : pulsation où les gains sont égaux"));
    m_pulsationLabel->setBuddy(m_pulsationEdit);
    m_buttAppliqueTransform = new QPushButton(QStringLiteral("Appliquer la transformation"), this);
    m_buttAppliqueTransform->setObjectName(QStringLiteral("ButtAppliqueTransform"));
    m_buttAppliqueTransform->setDefault(true);
    m_buttNoTransform = new QPushButton(QStringLiteral("Abandonner"), this);
    m_buttNoTransform->setObjectName(QStringLiteral("ButtNoTransform"));

    auto* fields = new QGridLayout;
    fields->addWidget(m_label1, 0, 0);
    fields->addWidget(m_boxDisCont, 0, 1);
    fields->addWidget(m_label2, 1, 0);
    fields->addWidget(m_editTEch, 1, 1);
    fields->addWidget(m_pulsationLabel, 2, 0);
    fields->addWidget(m_pulsationEdit, 2, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_buttAppliqueTransform);
    buttons->addWidget(m_buttNoTransform);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(m_buttAppliqueTransform, &QPushButton::clicked, this, &TFormDisCont::onApplyConversion);
    connect(m_buttNoTransform, &QPushButton::clicked, this, &QDialog::reject);
}

int TFormDisCont::ShowModal(const ConversionDialog& prepared) {
    m_conversion = prepared;
    // A non-empty answer ends the showing before a widget is touched or the event loop starts.
    if (!ConversionFormShow(m_conversion).empty()) return QDialog::Rejected;
    setWindowTitle(ToQt(m_conversion.title));
    // The dialog can be shown again and addItem appends, so the old choices must go first.
    m_boxDisCont->clear();
    for (const std::string& choice : m_conversion.choices) m_boxDisCont->addItem(ToQt(choice));
    const QString choice = ToQt(m_conversion.choiceText);
    // findText gives -1 for a text outside the list, which selects no item and empties the edit;
    // setEditText must therefore come afterwards to keep such a text.
    m_boxDisCont->setCurrentIndex(m_boxDisCont->findText(choice, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_boxDisCont->setEditText(choice);
    m_editTEch->setText(ToQt(m_conversion.periodText));
    m_pulsationEdit->setText(ToQt(m_conversion.pulsationText));
    m_pulsationLabel->setVisible(m_conversion.offersPulsation);
    m_pulsationEdit->setVisible(m_conversion.offersPulsation);
    // Done after the pulsation row is shown or hidden, so the window fits the rows now visible.
    adjustSize();
    m_boxDisCont->setFocus();
    return exec();
}

void TFormDisCont::onApplyConversion() {
    m_conversion.choiceText = FromQt(m_boxDisCont->currentText());
    m_conversion.periodText = FromQt(m_editTEch->text());
    // Read even when its row is hidden; the text is then the one ShowModal loaded.
    m_conversion.pulsationText = FromQt(m_pulsationEdit->text());
    (void)ButtAppliqueTransformClick(m_conversion);
    // Written back from m_conversion after the command, so the edit and the structure hold the
    // same period text.
    m_editTEch->setText(ToQt(m_conversion.periodText));
    accept();
}

}  // namespace qor::ui
