// The main function of the end-to-end test programs whose code needs a Qt application (the
// tap's descriptor watching, the main queue, D-Bus).

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
