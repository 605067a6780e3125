#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

namespace usws {

// The six print pictures of the open case: box N is saved as rptN.jpg in the
// case image directory and printed by the report template. This is the face
// that saving and opening a case use; the boxes on the main window show it.
class PrintBoxSet final : public QObject
{
    Q_OBJECT
public:
    static constexpr int Count = 6;
    explicit PrintBoxSet(QObject *parent = nullptr);

    // Box numbers are 1..6.
    QImage picture(int box) const;
    bool isEmpty(int box) const;
    int filledCount() const;
    // Where the picture came from (a still or a file), for the strip's captions.
    QString source(int box) const;

    void setPicture(int box, const QImage &picture, const QString &source = {});
    // Loads a file into a box after checking its size; fails on an unusable file.
    Status loadFile(int box, const QString &path);
    void clear(int box);
    void clearAll();
    // A drop from one box onto another: the picture moves.
    void move(int from, int to);

    // Boxes below the count of filled boxes that are empty, with the warning
    // "报告图片[N]为空,请重新选择要打印的图片,尽量不要为空!" each.
    QList<int> gaps() const;
    static QString gapText(int box);
    // "rpt1.jpg;rpt3.jpg": the file names of the filled boxes, in box order.
    QString reportPictureList() const;

    // Writes rptN.jpg (JPEG quality 90) for the filled boxes and removes the
    // files of empty boxes, in `dir` and, with `useOutDir`, in its "out"
    // folder. Refuses, writing nothing, while there is a gap.
    Status save(const QString &dir, bool useOutDir) const;
    // Fills the boxes from rpt1.jpg ... rpt6.jpg of `dir` (others empty).
    // What was loaded counts as unchanged.
    void load(const QString &dir);

    // The user put a picture into the box or emptied it since the last
    // load() or markSaved(). Only such boxes touch their file when the case
    // is saved, so a file that could not be read at opening is never removed.
    bool isChanged(int box) const { return valid(box) && m_changed[box - 1]; }
    void markSaved() { m_changed.fill(false); }
    // The picture as the case folder keeps it: JPEG, quality 90.
    QByteArray jpeg(int box) const;

    static QString fileName(int box) { return QStringLiteral("rpt%1.jpg").arg(box); }

Q_SIGNALS:
    void changed(int box);

private:
    static bool valid(int box) { return box >= 1 && box <= Count; }
    std::array<QImage, Count> m_pictures;
    std::array<QString, Count> m_sources;
    std::array<bool, Count> m_changed{};
};

} // namespace usws
