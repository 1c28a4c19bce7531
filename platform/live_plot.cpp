#include "platform/live_plot.h"

#include <cstring>

// The paint buffer of the data layer: an opaque image that, whenever the layer is drawn
// anew, first takes a copy of the plot's base (background and everything below the data).
class LivePlot::LiveBuffer : public QCPAbstractPaintBuffer {
 public:
  LiveBuffer(LivePlot* plot, const QSize& size, double ratio)
      : QCPAbstractPaintBuffer(size, ratio), m_plot(plot) {
    LiveBuffer::reallocateBuffer();
  }
  QCPPainter* startPainting() override {
    if (m_needsBase) {
      const QImage& base = m_plot->base(m_image.size(), mDevicePixelRatio);
      if (base.size() == m_image.size() && base.format() == m_image.format()) {
        if (m_copiedSerial != m_plot->m_baseSerial) {
          std::memcpy(m_image.bits(), base.constBits(), static_cast<size_t>(m_image.sizeInBytes()));
          m_copiedSerial = m_plot->m_baseSerial;
        } else {
          // Outside the data area the picture still holds the same base.
          const QRectF area = QRectF(m_plot->dataArea());
          const QRect rows = QRectF(area.topLeft() * mDevicePixelRatio, area.size() * mDevicePixelRatio)
                                 .toAlignedRect()
                                 .intersected(m_image.rect());
          const size_t bytes = static_cast<size_t>(rows.width()) * 4;
          for (int y = rows.top(); y <= rows.bottom(); ++y)
            std::memcpy(m_image.scanLine(y) + rows.left() * 4, base.constScanLine(y) + rows.left() * 4, bytes);
        }
      }
      m_needsBase = false;
    }
    return new QCPPainter(&m_image);
  }
  void draw(QCPPainter* painter) const override {
    if (painter && painter->isActive()) painter->drawImage(0, 0, m_image);
  }
  // A clear only marks the picture: the base is copied when the data are drawn, after a full
  // replot has drawn the base itself.
  void clear(const QColor&) override { m_needsBase = true; }

 protected:
  void reallocateBuffer() override {
    setInvalidated();
    m_image = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(mDevicePixelRatio);
    m_image.fill(Qt::white);
    m_needsBase = true;
    m_copiedSerial = 0;
  }

 private:
  LivePlot* m_plot;
  QImage m_image;
  bool m_needsBase = true;
  unsigned m_copiedSerial = 0;  // the base serial the whole picture was copied from
};

namespace {
// QCPLayer draws into its buffer through a protected member; this names it for replotData.
struct LayerAccess : QCPLayer {
  using QCPLayer::drawToPaintBuffer;
};
}  // namespace

LivePlot::LivePlot(QWidget* parent) : QCustomPlot(parent) {
  setNoAntialiasingOnDrag(true);
  setNotAntialiasedElements(QCP::aeAll);  // thin opaque lines paint fastest
  // A replot only marks the widget dirty; Qt paints all dirty widgets once per pass instead of
  // a synchronous repaint for every graph.
  setPlottingHint(QCP::phImmediateRefresh, false);
  // The legend stays hidden, yet every replot would measure the name of each legend item.
  setAutoAddPlottableToLegend(false);

  // Everything but the data lies below the data and shares one buffer: the axes and legend go
  // below (the ticks point outwards, so no data line is drawn over a tick), and the overlay too.
  QCPLayer* data = dataLayer();
  for (const char* name : {"axes", "legend", "overlay"}) {
    QCPLayer* l = layer(QString::fromLatin1(name));
    if (!l) continue;
    l->setMode(QCPLayer::lmLogical);
    moveLayer(l, data, limBelow);
  }
  data->setMode(QCPLayer::lmBuffered);
  m_axisRect = axisRect();
  for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
    axis->setTickLengthIn(0);
    axis->setTickLengthOut(5);
    axis->setSubTickLengthIn(0);
    axis->setSubTickLengthOut(2);
  }
  // A full replot draws the base first and the data after it, on the new base.
  connect(this, &QCustomPlot::beforeReplot, this, [this] { m_baseDirty = true; });
  // Every pixel is painted by the plot: nothing behind it needs painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The plot sets up its buffers in layer order and keeps those it finds: the base first, then
  // the data layer's own.
  mPaintBuffers.clear();
  mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
      new QCPPaintBufferPixmap(viewport().size(), mBufferDevicePixelRatio)));
  mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
      new LiveBuffer(this, viewport().size(), mBufferDevicePixelRatio)));
}

QCPLayer* LivePlot::dataLayer() const { return layer(QStringLiteral("main")); }

LivePlot::LiveBuffer* LivePlot::liveBuffer() const {
  for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers)
    if (auto* live = dynamic_cast<LiveBuffer*>(buffer.data())) return live;
  return nullptr;
}

QRect LivePlot::dataArea() const {
  // Two pixels around the axis rectangle: the layer's clip is one pixel higher than the rect.
  return m_axisRect ? m_axisRect->rect().adjusted(-2, -2, 2, 2).intersected(rect()) : rect();
}

void LivePlot::replotData() {
  LiveBuffer* buffer = liveBuffer();
  QCPLayer* data = dataLayer();
  if (!buffer || !data || data->mode() != QCPLayer::lmBuffered || hasInvalidatedPaintBuffers()) {
    replot(rpRefreshHint);
    return;
  }
  buffer->clear(Qt::transparent);
  (data->*(&LayerAccess::drawToPaintBuffer))();
  buffer->setInvalidated(false);
  const QRect area = dataArea();
  update(area.united(m_lastDataArea));
  m_lastDataArea = area;
}

const QImage& LivePlot::base(const QSize& pixels, double ratio) {
  if (m_baseDirty || m_base.size() != pixels) {
    m_base = QImage(pixels, QImage::Format_RGB32);
    m_base.setDevicePixelRatio(ratio);
    m_base.fill(Qt::white);
    QCPPainter painter(&m_base);
    if (mBackgroundBrush.style() != Qt::NoBrush) painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    if (!mPaintBuffers.isEmpty()) mPaintBuffers.first()->draw(&painter);
    m_baseDirty = false;
    ++m_baseSerial;
  }
  return m_base;
}

void LivePlot::paintEvent(QPaintEvent* event) {
  // The data buffer holds the whole picture below any buffer above it; until the buffers are
  // set up (first paint, new pixel ratio) the plot paints as it always does.
  int live = -1;
  for (int i = 0; i < mPaintBuffers.size(); ++i)
    if (dynamic_cast<LiveBuffer*>(mPaintBuffers.at(i).data())) live = i;
  m_lastDataArea = dataArea();
  if (live < 0 || hasInvalidatedPaintBuffers() || mBufferDevicePixelRatio != devicePixelRatioF()) {
    QCustomPlot::paintEvent(event);
    return;
  }
  QCPPainter painter(this);
  if (!painter.isActive()) return;
  for (int i = live; i < mPaintBuffers.size(); ++i) mPaintBuffers.at(i)->draw(&painter);
}
