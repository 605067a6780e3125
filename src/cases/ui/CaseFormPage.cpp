/*
 * Builds the case form widget as a toolbox of two scroll areas, one with the basic panel and one
 * with the detail panel, whose line edits, combo boxes and exam date edit are each registered
 * under a field name in m_fields. Values go through m_binding in both directions. loadCase fills
 * the binding and then sets the widgets while m_loading is on, so the change signals do not echo
 * back. A user edit goes from a widget's change signal through userEdited into the binding and out
 * as the edited signal. One event filter handles Enter navigation, double clicks on labels, clicks
 * that clear or select a field, and wheel paging. applySourceRule ties the Bed and Number
 * enablement to the patient source and to the read-only state.
 */
#include "CaseFormPage.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBox>
#include <QVBoxLayout>

namespace usws {

namespace F = CaseFormFields;

namespace {

// Both widgetText and setWidgetText use this format for the exam date, so text read from the
// widget parses back into it; text in any other form falls back to the current time.
const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

// Where Enter moves the focus.
const QHash<QString, QString> &enterPath()
{
    // Each Enter hop, keyed by field name. A field that is missing here, such as Address or
    // Telephone, gets no Enter handling. Name leads to Number, which is only enabled for
    // inpatients, so for other sources Enter on Name leaves the focus where it is.
    static const QHash<QString, QString> path = {
        {F::Name, F::Number},
        {F::CaseNumber, F::Sex},
        {F::Sex, F::Age},
        {F::Age, F::AgeUnit},
        {F::AgeUnit, F::Bed},
        {F::CardNo, F::Department},
        {F::Ward, F::Department},
        {F::Bed, F::Department},
        {F::Department, F::RequestingDoctor},
        {F::RequestingDoctor, F::ExaminingDoctor},
        {F::ExaminingDoctor, F::ReportingDoctor},
        {F::ReportingDoctor, F::ConsultingDoctor},
        {F::ConsultingDoctor, F::ReviewingDoctor},
        {F::ReviewingDoctor, F::ClinicalDiagnosis},
        {F::PatientSource, F::Bed},
    };
    return path;
}

} // namespace

// The basic panel resizes with its scroll area, while the detail panel keeps a fixed size and is
// centred. applySourceRule runs last because it needs the Bed and Number fields to exist. The
// patient source combo starts with no items, so both fields start disabled.
CaseFormPage::CaseFormPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CaseFormPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_groups = new QToolBox(this);
    m_basicScroll = new QScrollArea(m_groups);
    m_basicScroll->setObjectName(QStringLiteral("基本资料"));
    m_basicScroll->setWidgetResizable(true);
    m_basicScroll->setWidget(build());
    // The viewport's wheel events are filtered so that the basic panel scrolls a page at a time
    // (see eventFilter).
    m_basicScroll->viewport()->installEventFilter(this);
    auto *detailScroll = new QScrollArea(m_groups);
    detailScroll->setObjectName(QStringLiteral("详细资料"));
    detailScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detailScroll->setWidget(buildDetails());
    m_groups->addItem(m_basicScroll, QStringLiteral("基本资料"));
    m_groups->addItem(detailScroll, QStringLiteral("详细资料"));
    layout->addWidget(m_groups);
    applySourceRule();
}

// The object name is the label's text. Keeping the label in m_labels is what lets eventFilter
// treat a double click on it as a toggle, and lets label() find it by its exact text, trailing
// blanks included.
QLabel *CaseFormPage::makeLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(text);
    l->installEventFilter(this);
    m_labels << l;
    return l;
}

// A linear search by exact text that returns the first match, or null when no label has that text.
QLabel *CaseFormPage::label(const QString &text) const
{
    for (QLabel *l : m_labels) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

// Every change to the text, including one made by code, reaches userEdited. Only m_loading keeps
// loads from being recorded as edits.
QLineEdit *CaseFormPage::lineEdit(const QString &name)
{
    auto *e = new QLineEdit;
    track(name, e);
    connect(e, &QLineEdit::textChanged, this, [this, name] { userEdited(name); });
    return e;
}

// Combos are editable, and NoInsert keeps typed text out of the item list. Key presses arrive at
// the inner line edit, so that edit also gets the filter and the field-name property that
// handleEnter reads. This makes Enter work from either the combo or its edit.
QComboBox *CaseFormPage::comboBox(const QString &name, const QStringList &items)
{
    auto *c = new QComboBox;
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    track(name, c);
    c->lineEdit()->installEventFilter(this);
    c->lineEdit()->setProperty("caseFormField", name);
    connect(c, &QComboBox::currentTextChanged, this, [this, name] { userEdited(name); });
    return c;
}

// The caseFormField property is how handleEnter and the PositiveMark click recognise a field.
// Registering the same name twice replaces the earlier widget in m_fields.
void CaseFormPage::track(const QString &name, QWidget *w)
{
    w->setObjectName(name);
    w->setProperty("caseFormField", name);
    w->installEventFilter(this);
    m_fields.insert(name, w);
}

QWidget *CaseFormPage::build()
{
    auto *panel = new QWidget;
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(3);
    // Lays up to four widgets out in one row without margins and skips the null arguments.
    const auto pair = [](QWidget *a, QWidget *b, QWidget *c = nullptr, QWidget *d = nullptr) {
        auto *w = new QWidget;
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget *x : {a, b, c, d}) {
            if (x)
                h->addWidget(x);
        }
        return w;
    };

    // This combo is not editable, so setWidgetText selects by findText, and an unknown class falls
    // back to the first item.
    QComboBox *numberClass = comboBox(F::NumberClass, F::numberClasses());
    numberClass->setEditable(false);
    QLineEdit *number = lineEdit(F::Number);
    number->setToolTip(QStringLiteral(
        "按回车（Enter）键，查询HIS数据库中病人信息！\n按Ctrl+Enter键，读医保卡后，从HIS中取病人信息！"));
    auto *buttons = new QWidget;
    auto *bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    for (const QString &caption : {QStringLiteral("查询"), QStringLiteral("历史"), QStringLiteral("登记")}) {
        auto *b = new QPushButton(caption);
        b->setObjectName(caption);
        b->setAccessibleName(caption);
        // As wide as the caption: the style's minimum button width would
        // push the form past the right panel of a small screen.
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(caption) + 2 * b->fontMetrics().averageCharWidth() + 8);
        bh->addWidget(b);
    }
    form->addRow(numberClass, pair(number, buttons));

    // The name caption is a flat button, not a label, so it is not in m_labels and a double click
    // on it toggles nothing.
    auto *nameButton = new QPushButton(QStringLiteral("姓     名:"));
    nameButton->setObjectName(QStringLiteral("姓     名:"));
    nameButton->setAccessibleName(QStringLiteral("姓     名:"));
    nameButton->setFlat(true);
    form->addRow(nameButton, lineEdit(F::Name));
    // The case number is for display only. It is disabled from the start, and setReadOnly skips
    // it, so it stays disabled. Loads still overwrite its text, and a load without the field
    // blanks it.
    QLineEdit *caseNumber = lineEdit(F::CaseNumber);
    caseNumber->setAlignment(Qt::AlignCenter);
    caseNumber->setReadOnly(true);
    caseNumber->setEnabled(false);
    caseNumber->setText(QStringLiteral("0"));
    form->addRow(makeLabel(QStringLiteral("超 声 号:")), caseNumber);
    QComboBox *sex = comboBox(F::Sex, {QStringLiteral("男"), QStringLiteral("女")});
    // The second item is the starting choice. refreshFromBinding later blanks this combo's edit
    // text when a loaded row has no value for the field.
    sex->setCurrentIndex(1);
    form->addRow(makeLabel(QStringLiteral("性    别:")), sex);
    QLineEdit *age = lineEdit(F::Age);
    // Blank allowed, at most 150: a stricter check than QIntValidator, which
    // lets "499" through while typing.
    age->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}|1[0-4]\\d|150")), age));
    // With the validator above, "99", "149" and "150" are accepted and "151" is refused. A blank
    // entry is also allowed.
    form->addRow(makeLabel(QStringLiteral("年龄: ")),
                 pair(age, comboBox(F::AgeUnit, {QStringLiteral("岁"), QStringLiteral("月"), QStringLiteral("天"),
                                                 QStringLiteral("小时")})));
    form->addRow(makeLabel(QStringLiteral("就诊卡号:")), lineEdit(F::CardNo));
    form->addRow(makeLabel(QStringLiteral("床区:")),
                 pair(lineEdit(F::Ward), makeLabel(QStringLiteral("床号: ")), lineEdit(F::Bed)));
    QComboBox *department = comboBox(F::Department);
    // activated fires only when the user picks an entry, not when code sets the text. An empty
    // choice emits nothing.
    connect(department, &QComboBox::activated, this, [this, department] {
        if (!department->currentText().isEmpty())
            Q_EMIT departmentChosen(department->currentText());
    });
    form->addRow(makeLabel(QStringLiteral("申请科室: ")), department);
    form->addRow(makeLabel(QStringLiteral("申请医生: ")), comboBox(F::RequestingDoctor));
    form->addRow(makeLabel(QStringLiteral("报告医生: ")), comboBox(F::ReportingDoctor));
    // The examining doctor starts disabled. A double click on its label enables it, but only after
    // setDoctorRights has allowed the change.
    QComboBox *examining = comboBox(F::ExaminingDoctor);
    examining->setEnabled(false);
    form->addRow(makeLabel(QStringLiteral("检查医生: ")), examining);
    form->addRow(makeLabel(QStringLiteral("会诊医生: ")), comboBox(F::ConsultingDoctor));
    form->addRow(makeLabel(QStringLiteral("地      址:")), lineEdit(F::Address));
    // The exam date starts at the current time and is disabled. A double click on its label flips
    // m_examDateEnabled, and setReadOnly leaves this field alone.
    auto *examDate = new QDateTimeEdit(QDateTime::currentDateTime());
    examDate->setDisplayFormat(QString::fromLatin1(kDateTimeFormat));
    examDate->setEnabled(false);
    track(F::ExamDate, examDate);
    connect(examDate, &QDateTimeEdit::dateTimeChanged, this, [this] { userEdited(F::ExamDate); });
    form->addRow(makeLabel(QStringLiteral("检查日期: ")), examDate);
    QLineEdit *parts = lineEdit(F::ExamParts);
    auto *partButton = new QPushButton(QStringLiteral("部位"));
    partButton->setObjectName(QStringLiteral("部位"));
    partButton->setAccessibleName(QStringLiteral("部位"));
    // The click only signals; the code connected to examPartsRequested does the work.
    connect(partButton, &QPushButton::clicked, this, &CaseFormPage::examPartsRequested);
    form->addRow(partButton, parts);
    auto *totals = new QWidget;
    auto *th = new QHBoxLayout(totals);
    th->setContentsMargins(0, 0, 0, 0);
    // A double click on "共计:" reveals "确费" for users allowed to confirm fees.
    m_totalLabel = new QLabel(QStringLiteral("共计:"));
    m_totalLabel->setObjectName(QStringLiteral("共计:"));
    m_totalLabel->installEventFilter(this);
    th->addWidget(m_totalLabel);
    QLineEdit *count = lineEdit(F::PartCount);
    // The part count takes whole numbers from 0 to 999.
    count->setValidator(new QIntValidator(0, 999, count));
    th->addWidget(count);
    th->addWidget(new QLabel(QStringLiteral("个")));
    th->addWidget(lineEdit(F::Fee));
    th->addWidget(new QLabel(QStringLiteral("元")));
    m_feeConfirmButton = new QPushButton(QStringLiteral("确费"));
    m_feeConfirmButton->setObjectName(QStringLiteral("bt_QueFei"));
    m_feeConfirmButton->setAccessibleName(QStringLiteral("确费"));
    // The button stays hidden until a double click on the total label, and only then if
    // setFeeConfirmAllowed(true) was called.
    m_feeConfirmButton->hide();
    connect(m_feeConfirmButton, &QPushButton::clicked, this, &CaseFormPage::feeConfirmRequested);
    th->addWidget(m_feeConfirmButton);
    form->addRow(QString(), totals);
    // The requested exam items of the case, filled by the exam-part module.
    m_examItemHost = new QWidget;
    m_examItemHost->setObjectName(QStringLiteral("ExamItemHost"));
    auto *hostLayout = new QVBoxLayout(m_examItemHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    form->addRow(m_examItemHost);
    form->addRow(makeLabel(QStringLiteral("病人来源: ")), comboBox(F::PatientSource));
    form->addRow(makeLabel(QStringLiteral("阳性标记:")),
                 comboBox(F::PositiveMark, {QStringLiteral("阴性"), QStringLiteral("阳性")}));
    form->addRow(makeLabel(QStringLiteral("图像等级")), comboBox(F::ImageQuality));
    form->addRow(makeLabel(QStringLiteral("临床诊断:")), comboBox(F::ClinicalDiagnosis));
    form->addRow(makeLabel(QStringLiteral("联系电话:")), lineEdit(F::Telephone));
    // The reviewing doctor works like the examining doctor: it starts disabled and follows the
    // reviewing right.
    QComboBox *reviewing = comboBox(F::ReviewingDoctor);
    reviewing->setEnabled(false);
    form->addRow(makeLabel(QStringLiteral("审核医生")), reviewing);
    form->addRow(makeLabel(QStringLiteral("社保号:")), lineEdit(F::SocialSecurity));
    form->addRow(makeLabel(QStringLiteral("身份证号")), lineEdit(F::IdCard));
    form->addRow(makeLabel(QStringLiteral("PatientID")), lineEdit(F::PatientId));
    form->addRow(makeLabel(QStringLiteral("studyid")), lineEdit(F::HisPatientId));
    form->addRow(makeLabel(QStringLiteral("项目编号")), lineEdit(F::HisItemId));
    form->addRow(makeLabel(QStringLiteral("探头型号")),
                 pair(comboBox(F::ProbeModel), makeLabel(QStringLiteral("频率")), comboBox(F::ProbeFrequency)));
    form->addRow(makeLabel(QStringLiteral("设备型号")), comboBox(F::DeviceModel));
    // The one long label wraps, so it does not widen the whole label column.
    QLabel *auxiliary = makeLabel(QStringLiteral("辅助诊断(用作存储登记号):"));
    auxiliary->setWordWrap(true);
    form->addRow(auxiliary, comboBox(F::AuxiliaryDiagnosis));
    form->addRow(makeLabel(QStringLiteral("检查大类")), comboBox(F::ExamClass));
    form->addRow(makeLabel(QStringLiteral("检查方法")), comboBox(F::ExamMethod));
    form->addRow(makeLabel(QStringLiteral("检查途径")), comboBox(F::ExamRoute));
    form->addRow(makeLabel(QStringLiteral("检查项目")), lineEdit(F::ExamItemName));
    form->addRow(makeLabel(QStringLiteral("准生证号")), lineEdit(F::BirthPermit));
    return panel;
}

// The panel's size is fixed once, from its size hint, with a width of at least 320, so the centred
// scroll area does not stretch it.
QWidget *CaseFormPage::buildDetails()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("DetailPanel"));
    auto *form = new QFormLayout(panel);
    form->addRow(makeLabel(QStringLiteral("体型")),
                 comboBox(F::BodyType, {QStringLiteral("较胖"), QStringLiteral("中等"), QStringLiteral("较瘦")}));
    form->addRow(makeLabel(QStringLiteral("婚否:")),
                 comboBox(F::Married, {QStringLiteral("已婚"), QStringLiteral("未婚")}));
    for (const auto &[text, name] :
         {std::pair{QStringLiteral("孕次:"), F::Pregnancies}, std::pair{QStringLiteral("产次:"), F::Births}}) {
        QLineEdit *e = lineEdit(name);
        e->setValidator(new QIntValidator(0, 99, e));
        form->addRow(makeLabel(text), e);
    }
    QLineEdit *period = lineEdit(F::LastPeriod);
    period->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    // The pattern accepts up to four digits, then optionally a dash and up to two digits, twice.
    // An empty entry passes. Month and day ranges are not checked, so "99" in the month place is
    // accepted.
    period->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?")), period));
    form->addRow(makeLabel(QStringLiteral("月经未期:")), period);
    auto *pregnancy = new QWidget;
    auto *ph = new QHBoxLayout(pregnancy);
    ph->setContentsMargins(0, 0, 0, 0);
    QLineEdit *weeks = lineEdit(F::PregnancyWeeks);
    QLineEdit *days = lineEdit(F::PregnancyDays);
    // Weeks run from 0 to 45. Days run from 0 to 6, the days past the last full week.
    weeks->setValidator(new QIntValidator(0, 45, weeks));
    days->setValidator(new QIntValidator(0, 6, days));
    ph->addWidget(weeks);
    ph->addWidget(new QLabel(QStringLiteral("周")));
    ph->addWidget(days);
    ph->addWidget(new QLabel(QStringLiteral("天")));
    form->addRow(makeLabel(QStringLiteral("孕期:")), pregnancy);
    form->addRow(makeLabel(QStringLiteral("合并项目guid")), lineEdit(F::MergedRequestGuid));
    panel->setFixedSize(panel->sizeHint().expandedTo(QSize(320, 0)));
    return panel;
}

// Splits at "|", trims each part and drops empty parts. For example, " 门诊 | 住院||急诊 " gives ["门诊",
// "住院", "急诊"].
QStringList CaseFormPage::splitPatientSources(const QString &setting)
{
    // Split at "|" only: a source may contain a blank.
    QStringList out;
    for (const QString &part : setting.split(QLatin1Char('|'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

// Reads a field by its widget type, formatting dates with kDateTimeFormat. Any other widget type
// gives an empty string.
QString CaseFormPage::widgetText(QWidget *w) const
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *d = qobject_cast<QDateTimeEdit *>(w))
        return d->dateTime().toString(QString::fromLatin1(kDateTimeFormat));
    return {};
}

// A non-editable combo with unknown text falls back to index 0, because qMax(0, -1) is 0. Text
// that is not a valid date sets the current time. These setters fire the widgets' change signals,
// so userEdited sees them unless m_loading is set.
void CaseFormPage::setWidgetText(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->isEditable())
            c->setCurrentText(text);
        else
            c->setCurrentIndex(qMax(0, c->findText(text)));
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
        const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(kDateTimeFormat));
        d->setDateTime(dt.isValid() ? dt : QDateTime::currentDateTime());
    }
}

// Sets m_loading so that clearing and refilling the list is not recorded as an edit. The earlier
// flag is put back afterwards, not just turned off, so a call during a load leaves the load still
// guarded. The current text is kept across the refill. A missing field, or one that is not a
// combo, is ignored.
void CaseFormPage::setComboItems(const QString &name, const QStringList &items)
{
    auto *c = qobject_cast<QComboBox *>(field(name));
    if (!c)
        return;
    const bool wasLoading = m_loading;
    m_loading = true;
    const QString keep = c->currentText();
    c->clear();
    c->addItems(items);
    c->setCurrentText(keep);
    m_loading = wasLoading;
}

void CaseFormPage::setLists(const CaseFormLists &lists)
{
    // All four doctor combos share one list. The requesting doctors get their own list through
    // setRequestingDoctors.
    for (const QString &doctorField : {F::ReportingDoctor, F::ExaminingDoctor, F::ConsultingDoctor, F::ReviewingDoctor})
        setComboItems(doctorField, lists.doctors);
    setComboItems(F::Department, lists.departments);
    setComboItems(F::ClinicalDiagnosis, lists.clinicalDiagnoses);
    setComboItems(F::AuxiliaryDiagnosis, lists.auxiliaryDiagnoses);
    setComboItems(F::DeviceModel, lists.deviceModels);
    setComboItems(F::PatientSource, lists.patientSources);
    setComboItems(F::ImageQuality, lists.imageGrades);
    setComboItems(F::ProbeModel, lists.probeModels);
    setComboItems(F::ProbeFrequency, lists.probeFrequencies);
    // The patient source items were just replaced, so the Bed and Number enablement is worked out
    // again.
    applySourceRule();
}

// Drops repeated names and keeps the first one seen. For example, [A, B, A] gives [A, B].
void CaseFormPage::setRequestingDoctors(const QStringList &doctors)
{
    QStringList unique;
    for (const QString &d : doctors) {
        if (!unique.contains(d))
            unique << d;
    }
    setComboItems(F::RequestingDoctor, unique);
}

void CaseFormPage::loadCase(const QVariantMap &row)
{
    m_binding.load(row);
    refreshFromBinding();
    // Clears any name-edit flag left from the previous case, so leaving the Name field does not
    // emit nameLeft for a case that was only loaded.
    m_nameChanged = false;
}

// A field the binding neither loaded nor changed is blanked, so no value from the previous case
// stays on screen. A blanked date shows the current time, and a blanked non-editable combo shows
// its first item.
void CaseFormPage::refreshFromBinding()
{
    m_loading = true;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (m_binding.isLoaded(it.key()) || m_binding.isChanged(it.key()))
            setWidgetText(it.value(), m_binding.value(it.key()));
        else
            setWidgetText(it.value(), QString());
    }
    m_loading = false;
    applySourceRule();
}

// This runs without m_loading. Each value that changes a widget therefore passes through
// userEdited into the binding and emits edited, the same as a typed edit, which is unlike
// loadCase.
void CaseFormPage::applyEdits(const QVariantMap &fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (QWidget *w = field(it.key()))
            setWidgetText(w, it.value().toString());
    }
}

void CaseFormPage::userEdited(const QString &name)
{
    // Signals fired during a load or a list refill are ignored here.
    if (m_loading)
        return;
    m_binding.setValue(name, widgetText(field(name)));
    if (name == F::Name)
        m_nameChanged = true;
    if (name == F::ReportingDoctor)
        m_lastReportingDoctor = m_binding.value(name);
    if (name == F::DeviceModel)
        m_lastDeviceModel = m_binding.value(name);
    // The positive mark is counted both on a change of value here and on a mouse press in
    // eventFilter.
    if (name == F::PositiveMark)
        ++m_touchCount;
    if (name == F::PatientSource)
        applySourceRule();
    if (name == F::NumberClass) {
        // The number class names the patient's source.
        const QString source = F::sourceForClass(m_binding.value(name));
        // The class overwrites the source only when it maps to one. That write re-enters
        // userEdited for PatientSource, which records the source and applies the source rule.
        if (!source.isEmpty())
            setWidgetText(field(F::PatientSource), source);
    }
    Q_EMIT edited(name);
}

void CaseFormPage::applySourceRule()
{
    // Bed and admission number belong to inpatients.
    const bool inpatient = widgetText(field(F::PatientSource)) == QStringLiteral("住院");
    // Running after setReadOnly, this overrides its blanket enable for these two fields. The
    // fields' text is kept; only their enabled state changes.
    field(F::Bed)->setEnabled(inpatient && !m_readOnly);
    field(F::Number)->setEnabled(inpatient && !m_readOnly);
}

// Withdrawing a right disables its field at once. Granting one enables nothing; the label double
// click does that.
void CaseFormPage::setDoctorRights(bool changeExamining, bool changeReviewing)
{
    m_changeExamining = changeExamining;
    m_changeReviewing = changeReviewing;
    if (!changeExamining)
        field(F::ExaminingDoctor)->setEnabled(false);
    if (!changeReviewing)
        field(F::ReviewingDoctor)->setEnabled(false);
}

// The case number, exam date and two doctor fields keep their own state. Leaving read-only does
// not re-enable the examining or reviewing doctor. applySourceRule runs last so that Bed and
// Number follow the patient source after the blanket change.
void CaseFormPage::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString &name = it.key();
        if (name == F::CaseNumber || name == F::ExamDate || name == F::ExaminingDoctor || name == F::ReviewingDoctor)
            continue;
        it.value()->setEnabled(!readOnly);
    }
    if (readOnly) {
        field(F::ExaminingDoctor)->setEnabled(false);
        field(F::ReviewingDoctor)->setEnabled(false);
    }
    applySourceRule();
}

void CaseFormPage::setFeeConfirmAllowed(bool allowed)
{
    m_feeConfirmAllowed = allowed;
    // Withdrawing the right also hides a button that is already showing.
    if (!allowed)
        m_feeConfirmButton->hide();
}

// Each double click flips the matching field, and in read-only mode nothing is flipped. The doctor
// toggles also need the rights from setDoctorRights; the exam date toggle does not.
void CaseFormPage::toggleByLabel(QLabel *l)
{
    if (m_readOnly)
        return;
    const QString text = l->text();
    if (text == QStringLiteral("检查医生: ") && m_changeExamining) {
        QWidget *w = field(F::ExaminingDoctor);
        w->setEnabled(!w->isEnabled());
    } else if (text == QStringLiteral("审核医生") && m_changeReviewing) {
        QWidget *w = field(F::ReviewingDoctor);
        w->setEnabled(!w->isEnabled());
    } else if (text == QStringLiteral("检查日期: ")) {
        m_examDateEnabled = !m_examDateEnabled;
        field(F::ExamDate)->setEnabled(m_examDateEnabled);
    }
    // The case number stays read-only: the case is saved by its id, and a
    // typed number would only mislead.
}

// A true result consumes the key. Enter in Number asks for the HIS lookup instead of moving on. A
// field not in enterPath returns false, so the widget gets the key. A disabled target also
// consumes the key and leaves the focus where it was.
bool CaseFormPage::handleEnter(QObject *watched)
{
    const QString name = watched->property("caseFormField").toString();
    if (name.isEmpty())
        return false;
    if (name == F::Number) {
        Q_EMIT hisLookupRequested();
        return true;
    }
    const QString next = enterPath().value(name);
    if (next.isEmpty())
        return false;
    QWidget *target = field(next);
    if (!target->isEnabled())
        return true;
    target->setFocus(Qt::TabFocusReason);
    return true;
}

bool CaseFormPage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return handleEnter(watched);
        // A printable key that is not a digit emits nonDigitTyped. The event still goes on, where
        // the age validator refuses the character.
        if (watched == field(F::Age) && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->text().at(0) >= QLatin1Char('0') && key->text().at(0) <= QLatin1Char('9')))
            Q_EMIT nonDigitTyped();
        break;
    }
    case QEvent::MouseButtonPress:
        if (watched == field(F::Name)) {
            auto *e = static_cast<QLineEdit *>(watched);
            // Clicking a name that isPlaceholderName accepts empties the field, so typing starts
            // fresh.
            if (F::isPlaceholderName(e->text()))
                e->clear();
        } else if (watched == field(F::Age) || watched == field(F::Pregnancies) || watched == field(F::Births) ||
                   watched == field(F::PregnancyWeeks) || watched == field(F::PregnancyDays)) {
            auto *e = static_cast<QLineEdit *>(watched);
            // Queued so that it runs after the line edit's own press handling, which places the
            // cursor and would otherwise undo the selection.
            QMetaObject::invokeMethod(e, &QLineEdit::selectAll, Qt::QueuedConnection);
        } else if (watched->property("caseFormField").toString() == F::PositiveMark) {
            ++m_touchCount;
        }
        break;
    case QEvent::FocusOut:
        // Emitted once for each round of name edits, because the flag is cleared first.
        if (watched == field(F::Name) && m_nameChanged) {
            m_nameChanged = false;
            Q_EMIT nameLeft();
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_totalLabel) {
            // The double click is consumed even when fee confirmation is not allowed, in which
            // case the button stays hidden.
            m_feeConfirmButton->setVisible(m_feeConfirmAllowed && !m_feeConfirmButton->isVisible());
            return true;
        }
        if (auto *l = qobject_cast<QLabel *>(watched); l && m_labels.contains(l)) {
            toggleByLabel(l);
            return true;
        }
        break;
    case QEvent::Wheel:
        // Each wheel step moves by one page step: downward for a negative delta, upward for a
        // positive one. Other viewports fall through to the base class.
        if (watched == m_basicScroll->viewport()) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            QScrollBar *bar = m_basicScroll->verticalScrollBar();
            const int step = wheel->angleDelta().y() < 0 ? bar->pageStep() : -bar->pageStep();
            bar->setValue(bar->value() + step);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace usws
