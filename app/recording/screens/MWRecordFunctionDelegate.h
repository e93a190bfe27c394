#pragma once
// The delegates of the record pages' building blocks: the button bar and the time bar report to an
// MWRecordFunctionDelegate, the title bar to an MWNewRecordNavViewDelegate, the photo slideshow to an
// MWRecordImageViewDelegate. Every operation is optional (empty by default). The play pages implement
// them; the views hold them weakly. Main thread only.

class MWRecordFunctionDelegate {
public:
    virtual ~MWRecordFunctionDelegate() = default;
    virtual void preButtonPress() {}
    virtual void nextButtonPress() {}
    virtual void playButtonPress() {}
    // The time bar's slider was released at `point` (0…1 of the track).
    virtual void drugStopAtPoint(float point) { (void)point; }
};

class MWNewRecordNavViewDelegate {
public:
    virtual ~MWNewRecordNavViewDelegate() = default;
    virtual void navViewBackPress() {}
};

class MWRecordImageViewDelegate {
public:
    virtual ~MWRecordImageViewDelegate() = default;
    virtual void recordImageViewPress() {}
    virtual void addPhotosPress() {}
};
