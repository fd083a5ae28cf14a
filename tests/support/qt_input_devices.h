#pragma once
// A pen and a touch screen for synthetic toolkit input, and the sending of
// their events to a widget. The devices must live while the toolkit does
// (keep them as members of a fixture, not as statics).

#include <QtGui/QPointingDevice>
#include <QtGui/QTabletEvent>
#include <QtGui/QTouchEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <vector>

namespace varnexa::testing {

struct TestInputDevices {
  // Ids from BaseId up, unique per fixture kind.
  explicit TestInputDevices(qint64 BaseId)
      : pen("test pen", BaseId, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3),
        touch("test touch screen", BaseId + 1, QInputDevice::DeviceType::TouchScreen,
              QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0) {}
  const QPointingDevice pen;
  const QPointingDevice touch;
};

// Touch points at local positions of Widget, numbered from 0.
inline void sendTestTouch(QWidget* Widget, const QPointingDevice& Device, QEvent::Type Type,
                          const std::vector<QPointF>& Points, QEventPoint::State State) {
  QList<QEventPoint> points;
  for (size_t i = 0; i < Points.size(); ++i)
    points.append(QEventPoint(int(i), State, Points[i], QPointF(Widget->mapToGlobal(Points[i]))));
  QTouchEvent e(Type, &Device, Qt::NoModifier, points);
  QApplication::sendEvent(Widget, &e);
}

}  // namespace varnexa::testing
