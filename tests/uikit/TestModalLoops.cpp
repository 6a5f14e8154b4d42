// Ending nested event loops before acting: what a logout with a dialog open needs.

#include "uikit/ModalLoops.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs body inside an event loop of its own, as the program's main loop would be,
// for at most five seconds or until quit.
void InMainLoop(const std::function<void(QEventLoop&)>& body) {
    QEventLoop main;
    QTimer::singleShot(0, &main, [&] { body(main); });
    QTimer::singleShot(5000, &main, &QEventLoop::quit);
    main.exec();
}

TEST(ModalLoops, ActionWaitsUntilTheDialogReturnsCancelled) {
    std::vector<std::string> order;
    QObject context;
    InMainLoop([&](QEventLoop& main) {
        EXPECT_FALSE(uikit::InNestedEventLoop());
        QDialog dialog;
        QTimer::singleShot(50, &dialog, [&] {
            EXPECT_TRUE(uikit::InNestedEventLoop());
            uikit::AfterModalLoops(&context, [&] {
                order.emplace_back("action");
                main.quit();
            });
            order.emplace_back("asked");
        });
        order.emplace_back(dialog.exec() == QDialog::Rejected ? "rejected" : "accepted");
    });
    EXPECT_EQ(order, (std::vector<std::string>{"asked", "rejected", "action"}));
}

TEST(ModalLoops, WithoutANestedLoopTheActionRunsAtOnce) {
    int runs = 0;
    QObject context;
    InMainLoop([&](QEventLoop& main) {
        uikit::AfterModalLoops(&context, [&] { ++runs; });
        EXPECT_EQ(runs, 1);
        main.quit();
    });
    EXPECT_EQ(runs, 1);
}

TEST(ModalLoops, NothingRunsWhenTheContextDiesFirst) {
    int runs = 0;
    InMainLoop([&](QEventLoop& main) {
        QDialog dialog;
        QTimer::singleShot(50, &dialog, [&] {
            auto context = std::make_unique<QObject>();
            uikit::AfterModalLoops(context.get(), [&] { ++runs; });
        });
        dialog.exec();
        QTimer::singleShot(200, &main, &QEventLoop::quit);
    });
    EXPECT_EQ(runs, 0);
}

} // namespace
