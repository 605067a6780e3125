#include "DesignPreview.h"

#include "output/CaseReport.h"
#include "output/ReportTemplateWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace usws {

DesignPreview::DesignPreview() = default;
DesignPreview::~DesignPreview() = default;

QVariantMap DesignPreview::sampleCaseRow()
{
    QVariantMap row;
    auto set = [&row](const char *column, const QVariant &value) { row.insert(QString::fromLatin1(column), value); };
    set("id", 0);
    set("name", QStringLiteral("张三"));
    set("sex", QStringLiteral("男"));
    set("age", QStringLiteral("45"));
    set("ageunit", QStringLiteral("岁"));
    set("csid", QStringLiteral("CS00000001"));
    set("songjianpart", QStringLiteral("内科"));
    set("patientsource", QStringLiteral("门诊"));
    set("menzhennum", QStringLiteral("MZ0001"));
    set("zhuyuannum", QStringLiteral("ZY0001"));
    set("bednum", QStringLiteral("12"));
    set("shenqingdoc", QStringLiteral("王医生"));
    set("linchuanzhenduan", QStringLiteral("腹痛待查"));
    set("jianchapart", QStringLiteral("肝胆脾胰"));
    set("shebeixinghao", QStringLiteral("US-8"));
    set("jianchadoc", QStringLiteral("李医生"));
    set("baogaodoc", QStringLiteral("李医生"));
    set("shenhedoc", QStringLiteral("赵医生"));
    const QDateTime examined(QDate(2026, 1, 1), QTime(9, 30));
    set("baogaoriqi", examined);
    set("baogaoshijian", examined);
    set("jinchasuojian", QStringLiteral("肝脏大小形态正常，包膜光滑，实质回声均匀。\n胆囊壁光滑，腔内未见异常回声。"));
    set("jianchajielun", QStringLiteral("肝胆脾胰未见明显异常。"));
    set("jianyi", QStringLiteral("定期复查。"));
    set("yinyangxing", QStringLiteral("阴性"));
    return row;
}

QString DesignPreview::samplePictureFolder(int count)
{
    if (count <= 0)
        return {};
    if (!m_pictures) {
        m_pictures = std::make_unique<QTemporaryDir>();
        if (!m_pictures->isValid())
            return {};
    }
    const QDir dir(m_pictures->path());
    for (int n = m_written + 1; n <= 6; ++n) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(QColor(200, 210, 225));
        QPainter p(&image);
        p.setPen(QColor(90, 100, 120));
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
        QFont font = p.font();
        font.setPixelSize(64);
        p.setFont(font);
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("图%1").arg(n));
        p.end();
        image.save(dir.filePath(QStringLiteral("sample%1.jpg").arg(n)), "JPG", 80);
    }
    m_written = 6;
    // The report pictures of the sample case are the first `count` ones.
    for (int n = 1; n <= 6; ++n) {
        const QString target = dir.filePath(QStringLiteral("rpt%1.jpg").arg(n));
        QFile::remove(target);
        if (n <= count)
            QFile::copy(dir.filePath(QStringLiteral("sample%1.jpg").arg(n)), target);
    }
    return m_pictures->path();
}

RenderedReport DesignPreview::render(const ReportTemplate &report, ContractValues values, const QVariantMap &row,
                                     int pictures, const QDateTime &printTime)
{
    if (values.caseImageDir.isEmpty())
        values.caseImageDir = samplePictureFolder(qBound(0, pictures, 6));
    // The page is laid out from the template as it would be saved, so that
    // what is shown is what the saved file prints, to the last rounding.
    // A template that cannot be saved yet (two objects of one name) is shown
    // as it is.
    const Result<ReportTemplate> saved = ReportTemplate::parse(ReportTemplateWriter::write(report));
    return CaseReport::build(saved ? saved.value() : report, values, row, printTime).pages;
}

QString DesignPreview::objectAt(const RenderedPage &page, QPointF unitPos)
{
    // Items are painted in order, so the last one under the point is on top.
    // A line is thin: it is hit within 3 units.
    for (qsizetype i = page.items.size() - 1; i >= 0; --i) {
        const PageItem &item = page.items.at(i);
        QRectF hit = item.rect;
        if (item.kind == PageItem::Kind::Line)
            hit = QRectF(item.line.p1(), item.line.p2()).normalized().adjusted(-3, -3, 3, 3);
        if (!item.object.isEmpty() && hit.contains(unitPos))
            return item.object;
    }
    return {};
}

QRectF DesignPreview::objectBounds(const RenderedPage &page, const QString &name)
{
    QRectF bounds;
    for (const PageItem &item : page.items) {
        if (item.object != name)
            continue;
        const QRectF r =
            item.kind == PageItem::Kind::Line ? QRectF(item.line.p1(), item.line.p2()).normalized() : item.rect;
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    return bounds;
}

} // namespace usws
