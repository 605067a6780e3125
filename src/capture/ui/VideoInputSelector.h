#pragma once

#include <QWidget>

class QButtonGroup;

namespace usws {

class CaptureBackend;

// "视频端口:" with the radio buttons "AV1", "AV2", "S_Video" for the status bar.
class VideoInputSelector final : public QWidget
{
    Q_OBJECT
public:
    explicit VideoInputSelector(CaptureBackend *backend, QWidget *parent = nullptr);

    int checkedInput() const;

private:
    CaptureBackend *m_backend;
    QButtonGroup *m_group;
};

} // namespace usws
