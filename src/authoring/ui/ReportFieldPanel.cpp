/*
 * Lays out one report field: the caption across the top at its size-hint height, and the placed
 * field in the space below, sized by reportEditorGeometry for the chosen width. Every width
 * change, placement and resize runs the same layout again.
 */
#include "authoring/ui/ReportFieldPanel.h"

#include "authoring/ReportEditorLayout.h"

#include <QLabel>

namespace usws {

ReportFieldPanel::ReportFieldPanel(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(caption, this))
{
    m_caption->setObjectName(QStringLiteral("caption"));
}

void ReportFieldPanel::setFieldWidth(int width)
{
    // Zero or negative widths fall back to the default.
    m_width = width > 0 ? width : 620;
    layoutField();
}

void ReportFieldPanel::place(QWidget *field)
{
    m_field = field;
    field->setParent(this);
    field->show();
    layoutField();
}

void ReportFieldPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutField();
}

void ReportFieldPanel::layoutField()
{
    const int captionHeight = m_caption->sizeHint().height();
    m_caption->setGeometry(0, 0, width(), captionHeight);
    // A field that has since been reparented elsewhere is left where it is, so the panel never
    // moves a widget it no longer holds.
    if (!m_field || m_field->parentWidget() != this)
        return;
    // The caption is the top of the panel the field is centred in.
    const QRect area = reportEditorGeometry(QSize(width(), height() - captionHeight), m_width);
    m_field->setGeometry(area.translated(0, captionHeight));
}

} // namespace usws
