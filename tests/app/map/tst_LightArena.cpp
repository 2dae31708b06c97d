// LightArena: lights made in a row lie side by side; blocks handed out again
// never overlap the lights still alive; chunks emptied and refilled; and
// lights made and deleted on several threads at once.
#include "Light.h"
#include "LightArena.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kStride = LightArena::blockBytes(sizeof(Light));

std::uintptr_t address(const Light *light)
{
    return reinterpret_cast<std::uintptr_t>(light);
}

// More lights than one chunk holds.
constexpr int kMany = 4000;

} // namespace

class tst_LightArena : public QObject
{
    Q_OBJECT

private slots:
    void madeInARowSideBySide();
    void freedBlocksNeverOverlapLiveLights();
    void emptiedChunksRefilledInOrder();
    void otherSizesFromTheHeap();
    void severalThreadsAtOnce();
};

void tst_LightArena::madeInARowSideBySide()
{
    if (!LightArena::enabled())
        QSKIP("lights come from the global heap under AddressSanitizer");
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 64; ++i)
        lights.emplace_back(new Light());
    int adjacent = 0;
    for (size_t i = 0; i + 1 < lights.size(); ++i) {
        QCOMPARE(address(lights[i].get()) % LightArena::BlockAlign, std::uintptr_t(0));
        if (address(lights[i + 1].get()) == address(lights[i].get()) + kStride)
            ++adjacent;
    }
    // A chunk may end once within 64 lights.
    QVERIFY2(adjacent >= 62, qPrintable(QString::number(adjacent)));
}

void tst_LightArena::freedBlocksNeverOverlapLiveLights()
{
    std::vector<Light *> lights;
    for (int i = 0; i < kMany; ++i) {
        auto *light = new Light();
        light->setUID(quint64(i));
        light->setName(QStringLiteral("light %1").arg(i));
        lights.push_back(light);
    }
    // Every other one goes, then as many come back: never into a block a
    // live light holds, nor two into one.
    for (int i = 1; i < kMany; i += 2) {
        delete lights[size_t(i)];
        lights[size_t(i)] = nullptr;
    }
    std::vector<std::uintptr_t> taken;
    for (Light *light : lights) {
        if (light)
            taken.push_back(address(light));
    }
    std::vector<Light *> again;
    for (int i = 1; i < kMany; i += 2) {
        auto *light = new Light();
        light->setUID(quint64(100000 + i));
        again.push_back(light);
        taken.push_back(address(light));
    }
    std::sort(taken.begin(), taken.end());
    for (size_t i = 0; i + 1 < taken.size(); ++i)
        QVERIFY(taken[i] + kStride <= taken[i + 1]);
    for (int i = 0; i < kMany; i += 2) {
        QCOMPARE(lights[size_t(i)]->uid(), quint64(i));
        QCOMPARE(lights[size_t(i)]->name(), QStringLiteral("light %1").arg(i));
    }
    for (size_t i = 0; i < again.size(); ++i)
        QCOMPARE(again[i]->uid(), quint64(100000 + 2 * i + 1));
    for (Light *light : lights)
        delete light;
    for (Light *light : again)
        delete light;
}

void tst_LightArena::emptiedChunksRefilledInOrder()
{
    if (!LightArena::enabled())
        QSKIP("lights come from the global heap under AddressSanitizer");
    // Emptied in an order unlike the one they were made in, the chunks are
    // given back or started over: the next lights lie side by side again.
    for (int round = 0; round < 3; ++round) {
        std::vector<Light *> lights;
        for (int i = 0; i < kMany; ++i)
            lights.push_back(new Light());
        for (int i = kMany - 1; i >= 0; i -= 3)
            delete lights[size_t(i)];
        for (int i = 0; i < kMany; ++i) {
            if ((kMany - 1 - i) % 3 != 0)
                delete lights[size_t(i)];
        }
    }
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 32; ++i)
        lights.emplace_back(new Light());
    int adjacent = 0;
    for (size_t i = 0; i + 1 < lights.size(); ++i) {
        if (address(lights[i + 1].get()) == address(lights[i].get()) + kStride)
            ++adjacent;
    }
    QVERIFY2(adjacent >= 30, qPrintable(QString::number(adjacent)));
}

void tst_LightArena::otherSizesFromTheHeap()
{
    // A size other than the block's (a derived class) comes from the heap
    // and goes back there.
    void *block = LightArena::allocate(sizeof(Light) + 8, sizeof(Light));
    QVERIFY(block);
    std::memset(block, 0xA5, sizeof(Light) + 8);
    LightArena::release(block, sizeof(Light) + 8, sizeof(Light));
    LightArena::release(nullptr, sizeof(Light), sizeof(Light));
}

void tst_LightArena::severalThreadsAtOnce()
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1500;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            std::vector<Light *> lights;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < kPerThread; ++i) {
                    auto *light = new Light();
                    light->setUID(quint64(t) << 32 | quint64(i));
                    lights.push_back(light);
                }
                for (size_t i = 0; i < lights.size(); ++i) {
                    if (lights[i]->uid() != (quint64(t) << 32 | quint64(i)))
                        ++wrong[size_t(t)];
                    delete lights[i];
                }
                lights.clear();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(wrong[size_t(t)], 0);
}

QTEST_GUILESS_MAIN(tst_LightArena)
#include "tst_LightArena.moc"
