#include "FileJobRunner.h"

#include <QThread>

namespace usws {

bool FileJobControl::cancelled() const
{
    return m_runner->m_cancel.load();
}

void FileJobControl::progress(int value, int maximum, const QString &text)
{
    FileJobRunner *runner = m_runner;
    const quint64 job = m_job;
    // The runner waits for its worker before it dies, so it is alive here;
    // the queued call is dropped with it should it be deleted meanwhile.
    QMetaObject::invokeMethod(
        runner,
        [runner, job, value, maximum, text] {
            if (runner->m_running && runner->m_job == job)
                Q_EMIT runner->progress(value, maximum, text);
        },
        Qt::QueuedConnection);
}

FileJobRunner::FileJobRunner(QObject *parent)
    : QObject(parent)
{}

FileJobRunner::~FileJobRunner()
{
    cancelAndWait();
}

bool FileJobRunner::start(int steps, Prepare prepare)
{
    if (m_running)
        return false;
    m_prepare = std::move(prepare);
    m_steps = steps;
    m_next = 0;
    m_cancel = false;
    m_running = true;
    ++m_job;
    // Started from the event loop, so that the caller can connect and show
    // its progress first and a job of no steps still ends by a signal.
    QMetaObject::invokeMethod(
        this,
        [this, job = m_job] {
            if (m_running && m_job == job)
                runNextStep();
        },
        Qt::QueuedConnection);
    return true;
}

bool FileJobRunner::start(Work work)
{
    return start(1, [work = std::move(work)](int) { return work; });
}

void FileJobRunner::cancel()
{
    if (m_running)
        m_cancel = true;
}

void FileJobRunner::cancelAndWait()
{
    m_cancel = true;
    joinWorker();
    m_running = false;
    m_prepare = {};
    // Whatever the ended job still has queued is ignored.
    ++m_job;
}

void FileJobRunner::joinWorker()
{
    if (!m_worker)
        return;
    m_worker->wait();
    m_worker.reset();
}

void FileJobRunner::runNextStep()
{
    while (m_next < m_steps && !m_cancel) {
        const int index = m_next++;
        Work work = m_prepare ? m_prepare(index) : Work{};
        if (!m_running)
            return; // the preparation ended the job (its owner went away)
        if (!work)
            continue;
        const quint64 job = m_job;
        m_worker.reset(QThread::create([this, job, work = std::move(work)] {
            FileJobControl control(this, job);
            work(control);
        }));
        connect(
            m_worker.get(), &QThread::finished, this, [this, job] { stepEnded(job); }, Qt::QueuedConnection);
        m_worker->start();
        return;
    }
    finish();
}

void FileJobRunner::stepEnded(quint64 job)
{
    if (!m_running || job != m_job)
        return;
    joinWorker();
    runNextStep();
}

void FileJobRunner::finish()
{
    m_running = false;
    m_prepare = {};
    Q_EMIT finished(m_cancel.load());
}

} // namespace usws
