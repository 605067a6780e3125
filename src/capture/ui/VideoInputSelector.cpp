/*
 * Builds a row of three radio buttons in one exclusive group whose ids are the input numbers. A
 * click asks the back-end to select that input. The back-end's inputSelected signal ticks the
 * matching button, so the shown choice follows what the back-end reports rather than the click.
 */
#include "VideoInputSelector.h"

#include "capture/CaptureBackend.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace usws {

VideoInputSelector::VideoInputSelector(CaptureBackend *backend, QWidget *parent)
    : QWidget(parent)
    , m_backend(backend)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("视频端口:"), this));
    const QStringList captions = {QStringLiteral("AV1"), QStringLiteral("AV2"), QStringLiteral("S_Video")};
    const QStringList names = {QStringLiteral("av1_check"), QStringLiteral("av2_check"), QStringLiteral("av3_check")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions.at(i), this);
        button->setObjectName(names.at(i));
        button->setAccessibleName(captions.at(i));
        // The loop index becomes the group id, so AV1 is input 0, AV2 is 1 and S_Video is 2.
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, m_backend, &CaptureBackend::selectInput);
    connect(m_backend, &CaptureBackend::inputSelected, this, [this](int input) {
        // An input number with no button, such as 3, leaves the ticks as they were.
        if (QAbstractButton *button = m_group->button(input))
            button->setChecked(true);
    });
}

int VideoInputSelector::checkedInput() const
{
    // Returns -1 while no button is checked, as before the first inputSelected.
    return m_group->checkedId();
}

} // namespace usws
