#include "gui/CSemaroSliderBlockImpl.h"

#include <QApplication>
#include <QLabel>
#include <QWheelEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// The panes' conversions these tests need (internal -> displayed and back).
double noiseTo(double v) { return 0.0045 * v + 0.5; }
double noiseFrom(double d) { return (d - 0.5) * 222.22222222222223; }
double thousandthTo(double v) { return v / 1000; }
double thousandthFrom(double d) { return d * 1000; }
double tenthTo(double v) { return 0.1 * v; }
double tenthFrom(double d) { return 10 * d; }
double lightTo(double v) { return 255 - 0.255 * v; }
double lightFrom(double d) { return (255 - d) * 3.9215686274509802; }
double sharpTo(double v) { return 0.041 * v + 30; }
double sharpFrom(double d) { return (d - 30) * 24.390243902439025; }
double gammaTo(double v) { return v <= 500 ? 0.0018 * v + 0.1 : (v - 500) * 0.018 + 1; }
double gammaFrom(double d) { return d <= 1 ? (d - 0.1) * 555.5555555555555 : (d - 1) * 55.55555555555556 + 500; }
double brightTo(double v) { return (v - 500) * 0.51; }
double brightFrom(double d) { return 1.9607843137254901 * d + 500; }
double tempTo(double v) { return 8 * v + 2000; }
double tempFrom(double d) { return (d - 2000) * 0.125; }

struct Conversion
{
    const char* name;
    DisplayConversion to;
    DisplayConversion from;
    double a, b;   // the displayed range as a pane gives it
};

const Conversion kIdentity{"identity", nullptr, nullptr, 0, 1000};
const Conversion kNoise{"noise", noiseTo, noiseFrom, 0.5, 5};
const Conversion kThousandth{"thousandth", thousandthTo, thousandthFrom, 0, 1};
const Conversion kTenth{"tenth", tenthTo, tenthFrom, 0, 100};
const Conversion kLight{"light", lightTo, lightFrom, 255, 0};
const Conversion kSharp{"sharpness", sharpTo, sharpFrom, 30, 71};
const Conversion kGamma{"gamma", gammaTo, gammaFrom, 0.1, 10};
const Conversion kBright{"brightness", brightTo, brightFrom, -255, 255};
const Conversion kTemp{"temperature", tempTo, tempFrom, 2000, 10000};

const QColor kGreen(0, 255, 40);
const QColor kOrange(255, 120, 0);
const QColor kRed(255, 40, 0);
// Scheme 1 of the panes: green, orange, red.
const CThinHorizontalSlider::ColorStops kScheme1 = {{0, kGreen},    {599, kGreen}, {600, kOrange},
                                                    {899, kOrange}, {900, kRed},   {1000, kRed}};

// A shown block (so that layout, focus and painting are real) inside a
// parent that stands for its pane.
struct BlockFixture
{
    explicit BlockFixture(const Conversion& c = kIdentity)
    {
        pane.resize(240, 60);
        block = new CSemaroSliderBlockImpl(&pane);
        block->setGeometry(0, 0, 240, 50);
        block->setConversions(c.to, c.from);
        block->setMinMax(c.a, c.b);
        block->setColorStops(kScheme1);
        pane.show();
        pane.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&pane));
        slider = block->findChild<CThinHorizontalSlider*>("sldrValue");
        box = block->findChild<QLineEdit*>("txtValue");
        label = block->findChild<QLabel*>("lblName");
    }

    // Keeps the internal value each emission carried, with the block's value then.
    void record()
    {
        QObject::connect(block, &CSemaroSliderBlockImpl::valueChanged, block,
                         [this](double v) { mSeen.emplace_back(v, block->value()); });
    }
    const std::vector<std::pair<double, double>>& seen() const { return mSeen; }

    void typeInto(const QString& text)
    {
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, text);
    }
    // Slider x for an internal value.
    int xOf(double internal) const { return 1 + static_cast<int>(internal * (slider->width() - 1) / 1000); }
    double valueAtX(int x) const { return 1000.0 * (x - 1) / (slider->width() - 1); }

    std::vector<std::pair<double, double>> mSeen;   // outlives the block
    QWidget pane;
    CSemaroSliderBlockImpl* block = nullptr;
    CThinHorizontalSlider* slider = nullptr;
    QLineEdit* box = nullptr;
    QLabel* label = nullptr;

};

TEST(CSemaroSliderBlockImpl, FormDefaults)
{
    BlockFixture f;
    EXPECT_EQ(f.label->text(), "Unnamed");
    EXPECT_EQ(f.slider->toolTip(), "Range: 0 to 1000.");
    EXPECT_EQ(f.slider->height(), 7);
    EXPECT_TRUE(f.block->isBlockEnabled());
    f.block->setText("Noise");
    EXPECT_EQ(f.block->text(), "Noise");
}

// Factory preset values survive a round through the block: the value box
// rounds what it shows, never what is stored.
TEST(CSemaroSliderBlockImpl, ValueSetFromCodeStaysExact)
{
    const struct
    {
        const Conversion& conversion;
        double internal;
        const char* shown;
    } cases[] = {
        {kNoise, 250, "1.6"},          // snapping would give 244.44
        {kThousandth, 150, "0.1"},     // Landscape's Smart Blur; snapping would give 100
        {kThousandth, 100, "0.1"},
        {kLight, 255, "190.0"},        // snapping would give 254.9
        {kSharp, 293, "42.0"},
        {kSharp, 513, "51.0"},
        {kSharp, 740, "60.3"},
        {kGamma, 500, "1.0"},
        {kBright, 600, "51.0"},
        {kBright, 499.95, "0.0"},       // not "-0.0"
        {kTemp, 437.5, "5500.0"},
        {kTemp, 123.456, "2987.6"},
    };
    for (const auto& c : cases) {
        BlockFixture f(c.conversion);
        QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::valueChanged);
        f.block->setValue(c.internal);
        EXPECT_EQ(f.block->value(), c.internal) << c.conversion.name;
        EXPECT_EQ(f.block->valueText(), c.shown) << c.conversion.name;
        ASSERT_EQ(spy.count(), 1) << "a preset load marks the previews stale";
        EXPECT_EQ(spy.at(0).at(0).toDouble(), c.internal);

        // The displayed value is stored as its exact internal counterpart.
        const double displayed = c.conversion.to(c.internal);
        f.block->setVirtualValue(displayed);
        EXPECT_EQ(f.block->value(), c.conversion.from(displayed)) << c.conversion.name;
        EXPECT_EQ(f.block->valueText(), c.shown) << c.conversion.name;
    }
}

TEST(CSemaroSliderBlockImpl, ValueFromCodeIsHeldToTheRange)
{
    BlockFixture f(kBright);
    f.block->setValue(300);
    f.block->setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(f.block->value(), 300);
    f.block->setValue(1e9);
    EXPECT_EQ(f.block->value(), 1000);
    f.block->setVirtualValue(-1000);
    EXPECT_EQ(f.block->value(), 0);
    EXPECT_EQ(f.block->valueText(), "-255.0");
}

TEST(CSemaroSliderBlockImpl, TypingReportsEveryAcceptedKeystroke)
{
    BlockFixture f;
    f.box->clear();
    f.record();
    QTest::keyClicks(f.box, "300");
    ASSERT_EQ(f.seen().size(), 3u);
    const double expected[] = {3, 30, 300};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.seen()[i].first, expected[i]);
        EXPECT_EQ(f.seen()[i].second, expected[i]) << "emitted value is the slider's";
    }
    EXPECT_EQ(f.slider->value(), 300);
}

// Whatever is typed, nothing but a number inside 0 .. 1000 reaches the
// slider or the listeners.
TEST(CSemaroSliderBlockImpl, TypedTextNeverLeavesTheInternalRange)
{
    for (const Conversion* c : {&kIdentity, &kBright, &kLight}) {
        for (const char* text : {"", "-", "300", "1e5", "99999999", "-1e5"}) {
            BlockFixture f(*c);
            f.block->setValue(500);
            f.box->setFocus();
            f.box->clear();
            f.record();
            for (const QChar ch : QString::fromLatin1(text)) {
                QTest::keyClick(f.box, ch.toLatin1());
                const double v = f.block->value();
                EXPECT_TRUE(v >= 0 && v <= 1000) << c->name << " \"" << text << "\" at '" << ch.toLatin1() << "': " << v;
            }
            for (const auto& [emitted, value] : f.seen())
                EXPECT_TRUE(emitted >= 0 && emitted <= 1000) << c->name << " \"" << text << "\": " << emitted;
        }
    }
}

TEST(CSemaroSliderBlockImpl, IncompleteTextMovesNothing)
{
    BlockFixture f(kBright);
    f.block->setValue(700);
    for (const char* text : {"", "-", ".", "-.", "1e", "1e-"}) {
        f.typeInto(QString::fromLatin1(text));
        EXPECT_EQ(f.block->value(), text[0] == '1' ? brightFrom(1) : 700) << text;
    }
}

// An out-of-range number moves to the nearest end of the displayed range.
TEST(CSemaroSliderBlockImpl, FinishingOutOfRangeGoesToTheNearestEnd)
{
    const struct
    {
        const Conversion& conversion;
        const char* typed;
        const char* shown;
        double internal;
    } cases[] = {
        {kBright, "300", "255.0", 1000},
        {kBright, "-300", "-255.0", 0},
        {kLight, "300", "255.0", 0},   // the light track runs backwards
        {kLight, "1e5", "255.0", 0},
        {kTenth, "150", "100.0", 1000},
    };
    for (const auto& c : cases) {
        BlockFixture f(c.conversion);
        f.block->setValue(500);
        f.typeInto(QString::fromLatin1(c.typed));
        QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::valueChanged);
        QTest::keyClick(f.box, Qt::Key_Return);
        EXPECT_EQ(f.block->valueText(), c.shown) << c.conversion.name << ' ' << c.typed;
        EXPECT_NEAR(f.block->value(), c.internal, 1e-9) << c.conversion.name << ' ' << c.typed;
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toDouble(), f.block->value());
    }
}

// Text that never became a number (too many decimals, a lone minus) is
// replaced by the value when editing ends, so that the box shows what is set.
TEST(CSemaroSliderBlockImpl, FinishingIncompleteTextShowsTheValueAgain)
{
    BlockFixture f(kBright);
    f.block->setValue(600);
    f.typeInto("-");
    QTest::keyClick(f.box, Qt::Key_Return);
    EXPECT_EQ(f.block->valueText(), "51.0");

    BlockFixture g(kTenth);
    g.typeInto("1.25");   // "1.2" moved the value; "1.25" is held
    EXPECT_DOUBLE_EQ(g.block->value(), 12);
    QLineEdit elsewhere(&g.pane);
    elsewhere.show();
    elsewhere.setFocus();   // focus leaves the box
    EXPECT_TRUE(QTest::qWaitFor([&] { return !g.box->hasFocus(); }));
    EXPECT_EQ(g.block->valueText(), "1.2");
    EXPECT_DOUBLE_EQ(g.block->value(), 12);
}

TEST(CSemaroSliderBlockImpl, LightConversionShows255AtTheLeftEnd)
{
    BlockFixture f(kLight);
    EXPECT_EQ(f.block->displayedMinimum(), 0);
    EXPECT_EQ(f.block->displayedMaximum(), 255);
    f.block->setValue(700);
    QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(0, 3));
    EXPECT_EQ(f.block->value(), 0);
    EXPECT_EQ(f.block->valueText(), "255.0");
}

// While dragging the box follows and nothing is reported; the release
// reports once, with the value where the mouse was let go.
TEST(CSemaroSliderBlockImpl, DragReportsOnceOnRelease)
{
    const int releaseAt[] = {60, 5000, -300};
    for (int x : releaseAt) {
        BlockFixture f;
        f.record();
        QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(f.xOf(100), 3));
        QTest::mouseMove(f.slider, QPoint(f.xOf(900), 3));
        EXPECT_TRUE(f.seen().empty());
        EXPECT_EQ(f.block->valueText(), QString::number(f.valueAtX(f.xOf(900)), 'f', 1)) << "the box follows";
        QTest::mouseRelease(f.slider, Qt::LeftButton, {}, QPoint(x, 3));
        const double expected = x < 1 ? 0 : x > f.slider->width() ? 1000 : f.valueAtX(x);
        ASSERT_EQ(f.seen().size(), 1u) << x;
        EXPECT_EQ(f.seen()[0].first, expected) << x;
        EXPECT_EQ(f.block->value(), expected);
    }
}

// A run disables the pane mid-drag and the release goes elsewhere: the
// block must not stay pressed (a pressed block reports nothing).
TEST(CSemaroSliderBlockImpl, DragCutOffByDisablingOrHidingEnds)
{
    enum Cut { BlockOff, PaneOff, Hidden };
    for (Cut cut : {BlockOff, PaneOff, Hidden}) {
        BlockFixture f;
        QTest::mousePress(f.slider, Qt::LeftButton, {}, QPoint(f.xOf(300), 3));
        ASSERT_TRUE(f.slider->isPressed());
        switch (cut) {
        case BlockOff: f.block->setEnabled(false); break;
        case PaneOff: f.pane.setEnabled(false); break;
        case Hidden: f.block->hide(); break;
        }
        EXPECT_FALSE(f.slider->isPressed()) << cut;
        QTest::mouseRelease(&f.pane, Qt::LeftButton, {}, QPoint(200, 3));
        f.block->setEnabled(true);
        f.pane.setEnabled(true);
        f.block->show();

        QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::valueChanged);
        f.block->setValue(250);
        QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(f.xOf(800), 3));
        ASSERT_EQ(spy.count(), 2) << cut << ": setValue and the click's release report";
        EXPECT_EQ(spy.at(1).at(0).toDouble(), f.valueAtX(f.xOf(800)));
    }
}

TEST(CSemaroSliderBlockImpl, SwitchingOffTwiceReportsOnce)
{
    BlockFixture f;
    QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::stateChanged);
    f.block->setEnabled(false);
    f.block->setEnabled(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(f.block->isBlockEnabled());
    EXPECT_FALSE(f.slider->isEnabled());
    EXPECT_FALSE(f.box->isEnabled());
    f.block->setEnabled(true);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(f.slider->isEnabled() && f.box->isEnabled());
}

TEST(CSemaroSliderBlockImpl, DoubleClickToggles)
{
    enum Target { Label, Slider, Box };
    const struct
    {
        Target target;
        bool startsOn;
        bool toggles;
    } cases[] = {
        {Label, true, true},
        {Label, false, true},
        {Slider, false, true},   // a switched-off slider gets no mouse events of its own
        {Box, false, true},
        {Box, true, false},      // selecting a word in the box must not switch the setting off
        {Slider, true, false},   // a quick second click on the bar is a press
    };
    for (const auto& c : cases) {
        BlockFixture f;
        f.block->setEnabled(c.startsOn);
        QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::stateChanged);
        QWidget* target = c.target == Label ? static_cast<QWidget*>(f.label)
                          : c.target == Slider ? static_cast<QWidget*>(f.slider)
                                               : static_cast<QWidget*>(f.box);
        QTest::mouseDClick(target, Qt::LeftButton);
        QTest::mouseRelease(target, Qt::LeftButton);
        EXPECT_EQ(spy.count(), c.toggles ? 1 : 0) << c.target << ' ' << c.startsOn;
        EXPECT_EQ(f.block->isBlockEnabled(), c.toggles != c.startsOn) << c.target << ' ' << c.startsOn;
    }
}

// A wheel turned over a part of the block, as the toolkit delivers it: to
// the widget under the pointer, passed up while nobody takes it.
void turnWheel(QWidget* over, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

// One displayed step is the box's last decimal, whatever the conversion;
// ten with Shift or the page keys; the ends of the displayed range hold.
TEST(CSemaroSliderBlockImpl, WheelAndKeysMoveByTheDisplayedStep)
{
    enum Input { Wheel, ShiftWheel, HalfNotches, KeyUp, ShiftUp, KeyDown, PageUp, PageDown };
    const struct
    {
        const Conversion* conversion;
        double start; // internal
        Input input;
        const char* shown;
    } cases[] = {
        {&kTenth, 500, Wheel, "50.1"},         {&kTenth, 500, ShiftWheel, "51.0"},
        {&kTenth, 500, HalfNotches, "50.1"},   {&kTenth, 500, KeyUp, "50.1"},
        {&kTenth, 500, ShiftUp, "51.0"},       {&kTenth, 500, KeyDown, "49.9"},
        {&kTenth, 500, PageUp, "51.0"},        {&kTenth, 500, PageDown, "49.0"},
        {&kTenth, 1000, Wheel, "100.0"},       {&kTenth, 0, PageDown, "0.0"},
        {&kTenth, 503.7, KeyUp, "50.5"},       // from what the box shows (50.4)
        {&kLight, 255, Wheel, "190.1"},        // up is the larger number, leftwards on this track
        {&kLight, 0, KeyUp, "255.0"},          {&kGamma, 500, PageDown, "0.1"},
        {&kGamma, 500, ShiftWheel, "2.0"},     {&kTemp, 500, KeyUp, "6000.1"},
        {&kBright, 500, KeyDown, "-0.1"},      {&kThousandth, 1000, PageUp, "1.0"},
        {&kNoise, 0, KeyDown, "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.conversion->name) + " from " + std::to_string(c.start) + ", input " +
                     std::to_string(c.input));
        BlockFixture f(*c.conversion);
        f.block->setValue(c.start);
        f.record();
        switch (c.input) {
        case Wheel: turnWheel(f.slider, CSliderSteps::kNotch); break;
        case ShiftWheel: turnWheel(f.box, CSliderSteps::kNotch, Qt::ShiftModifier); break;
        case HalfNotches:
            turnWheel(f.slider, CSliderSteps::kNotch / 2);
            EXPECT_TRUE(f.seen().empty());
            turnWheel(f.box, CSliderSteps::kNotch / 2);
            break;
        case KeyUp: QTest::keyClick(f.box, Qt::Key_Up); break;
        case ShiftUp: QTest::keyClick(f.box, Qt::Key_Up, Qt::ShiftModifier); break;
        case KeyDown: QTest::keyClick(f.box, Qt::Key_Down); break;
        case PageUp: QTest::keyClick(f.box, Qt::Key_PageUp); break;
        case PageDown: QTest::keyClick(f.box, Qt::Key_PageDown); break;
        }
        EXPECT_EQ(f.box->text(), c.shown);
        ASSERT_EQ(f.seen().size(), 1u);
        EXPECT_EQ(f.seen()[0].first, f.block->value());
        // The value is what the box shows, exactly as if it had been typed.
        const double shown = f.box->text().toDouble();
        EXPECT_NEAR(c.conversion->to ? c.conversion->to(f.block->value()) : f.block->value(), shown, 1e-9);
    }
}

TEST(CSemaroSliderBlockImpl, SwitchedOffTheWheelPassesOnAndTheTipSaysHowToSwitchOn)
{
    BlockFixture f(kTenth);
    f.block->setText("Saturation");
    f.block->setValue(500);
    f.block->setEnabled(false);
    f.record();
    turnWheel(f.slider, CSliderSteps::kNotch);
    EXPECT_TRUE(f.seen().empty());
    EXPECT_EQ(f.box->text(), "50.0");
    for (const QWidget* part : {static_cast<QWidget*>(f.label), static_cast<QWidget*>(f.slider),
                                static_cast<QWidget*>(f.box)})
        EXPECT_EQ(part->toolTip(), "Makes the colors stronger or paler.\nRange: 0 to 100.\n"
                                   "Switched off: double-click to switch it on.");
    f.block->setEnabled(true);
    EXPECT_EQ(f.block->toolTipText(), "Makes the colors stronger or paler.\nRange: 0 to 100.");
}

// A preset saved during a run records each setting's own state.
TEST(CSemaroSliderBlockImpl, OwnStateSurvivesADisabledPane)
{
    BlockFixture f;
    CSemaroSliderBlockImpl* off = new CSemaroSliderBlockImpl(&f.pane);
    off->setEnabled(false);
    QSignalSpy spy(f.block, &CSemaroSliderBlockImpl::stateChanged);
    f.pane.setEnabled(false);
    EXPECT_FALSE(f.block->isEnabled());
    EXPECT_TRUE(f.block->isBlockEnabled());
    EXPECT_FALSE(off->isBlockEnabled());
    f.pane.setEnabled(true);
    EXPECT_TRUE(f.slider->isEnabled());
    EXPECT_FALSE(off->findChild<CThinHorizontalSlider*>("sldrValue")->isEnabled()) << "stays off after the run";
    EXPECT_EQ(spy.count(), 0);
}

// Fill colour, sampled inside the filled part of the bar.
TEST(CSemaroSliderBlockImpl, PaintsTheFillInTheColourAtTheValue)
{
    enum State { On, BlockOff, PaneOff };
    const struct
    {
        double value;
        State state;
        double sampleAt;   // share of the width
        QColor expected;   // invalid: the bare track
    } cases[] = {
        {0, On, 0.5, QColor()},
        {500, On, 0.25, kGreen},
        {1000, On, 0.75, kRed},
        {750, On, 0.5, kOrange},
        {500, BlockOff, 0.25, QColor(200, 200, 200)},
        {500, PaneOff, 0.25, kGreen},   // a run does not grey every slider
    };
    for (const auto& c : cases) {
        BlockFixture f;
        f.block->setValue(c.value);
        if (c.state == BlockOff)
            f.block->setEnabled(false);
        if (c.state == PaneOff)
            f.pane.setEnabled(false);
        const QImage image = f.slider->grab().toImage();
        const QColor pixel = image.pixelColor(static_cast<int>(c.sampleAt * image.width()), image.height() / 2);
        if (c.expected.isValid()) {
            EXPECT_EQ(pixel, c.expected) << c.value << ' ' << c.state;
        } else {
            EXPECT_TRUE(pixel.red() == pixel.green() && pixel.green() == pixel.blue() && pixel.red() >= 210)
                << "track at " << c.value << ": " << pixel.name().toStdString();
        }
    }
}

} // namespace
