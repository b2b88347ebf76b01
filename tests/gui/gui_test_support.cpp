/*
 * Builds the scene for a window test, then works the window as a user would. Folders, pictures and
 * raw files are written first; then a window is made and shown, and clicks are sent to it. A
 * message box blocks the click that opened it, so its answer has to be armed before that click and
 * is given from a timer inside the box's own event loop. Both waits keep events running until the
 * window's own state shows the end, and give false after 60 seconds.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace pairwick::gui::test {

std::unique_ptr<QTemporaryDir> make_temp_dir() {
    QString base = qEnvironmentVariable("PAIRWICK_TEST_TMP");
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/gui-XXXXXX"));
    return dir;
}

void write_photo(const QString& file, int seed, int width, int height) {
    QRandomGenerator random(static_cast<quint32>(seed));
    struct Wave {
        double fx, fy, phase, weight;
    };
    std::array<Wave, 6> waves{};
    for (Wave& wave : waves) {
        wave = {random.bounded(1.0) * 12.0, random.bounded(1.0) * 12.0, random.bounded(1.0) * 6.28,
                0.5 + random.bounded(1.0)};
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double value = 0;
            for (const Wave& wave : waves) {
                value +=
                    wave.weight * std::sin(wave.fx * x / width * 6.28 + wave.fy * y / height * 6.28 + wave.phase);
            }
            // Six weights below 1.5 add up to less than 9, so the sum can reach almost 128 + 270 =
            // 398 and needs the clamp.
            const int gray = std::clamp(static_cast<int>(128 + value * 30), 0, 255);
            image.setPixel(x, y, qRgb(gray, (gray * 3 + seed) % 256, 255 - gray));
        }
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QVERIFY2(image.save(file, nullptr, 92), qPrintable(file));
}

void write_bytes(const QString& file, const QByteArray& content) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
}

QByteArray read_bytes(const QString& file) {
    QFile in(file);
    // A file that cannot be opened reads as empty; use QFile::exists as well where the two must be
    // told apart.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QStringList file_names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

void answer_next_box(std::function<void(QMessageBox*)> answer, SeenBox* seen) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer), seen] {
        // Polling goes on until a visible box turns up, so an answer armed for a box that never
        // opens would be given to a later one.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stopped before the answer runs, because an answer may start an event loop of its own, in
        // which this timer would fire again.
        timer->stop();
        timer->deleteLater();
        if (seen != nullptr) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                seen->labels << label->text();
            }
        }
        answer(box);
        // A failed check inside `answer` returns early; never leave the test blocked on the box.
        if (box->isVisible()) {
            box->reject();
        }
    });
    timer->start();
}

void click_button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text().remove(QLatin1Char('&')) == text) {
            button->click();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button '%1' in the box").arg(text)));
}

void yes(QMessageBox* box) {
    click_button(box, "Yes");
}

std::unique_ptr<MainWindow> make_window() {
    std::unique_ptr<MainWindow> ui = build_main_window();
    ui->window->show();
    return ui;
}

bool scan_to_outcome(MainWindow& ui, const QString& folder) {
    ui.folder_input->setText(folder);
    QTest::mouseClick(ui.start_btn, Qt::LeftButton);
    // A scan that began has disabled Start by now. Without this check the wait below would succeed
    // at once for a scan that never ran.
    if (ui.start_btn->isEnabled()) {
        return false;
    }
    return QTest::qWaitFor([&ui] { return ui.start_btn->isEnabled(); }, 60000);
}

bool wait_for_action(MainWindow& ui) {
    return QTest::qWaitFor([&ui] { return !ui.action_in_progress; }, 60000);
}

}  // namespace pairwick::gui::test
