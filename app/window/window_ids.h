// Control, menu and timer ids of the main window. The event table, the interface builder and
// the handlers in other files all refer to these names.
#pragma once

namespace plotvane {

// The enum is unscoped and based on int, so its names convert without a cast wherever the toolkit
// takes an id. The numbers follow no order within the list (10003 stands above 10001), so check a
// new one against the whole enum: the language accepts two names with one value, and events or
// lookups by that id would then mix two controls. Values must also keep clear of the toolkit's own
// wxID_ range, 4999 to 5999.
enum WindowId : int {
    // Windows and pages.
    kIdMainWindow = 10000,
    kIdStatusBar = 10003,
    kIdNotebook = 10004,
    kIdPreviewPanel = 10005,
    kIdDataPage = 10006,
    kIdGrid = 10007,
    kIdSeriesPage = 10013,
    kIdAxesPage = 10022,
    kIdRichMediaPage = 10034,
    kIdLayoutPage = 10035,
    kIdPublishPage = 10036,
    kIdEditingPanel = 10068,
    kIdAxesColorPanel = 10069,
    kIdStartDialog = 10114,
    kIdNewDialog = 10037,
    kIdOpenTemplateDialog = 10115,

    // File menu.
    kIdNewProject = 10093,
    kIdOpenProject = 10002,
    kIdSaveProject = 10094,
    kIdSaveProjectAs = 10095,
    kIdImportDataFromFile = 10076,
    kIdOpenTemplate = 10044,
    // Not the stock wxID_EXIT, so the toolkit supplies no label or shortcut for it; whoever builds
    // the menu item has to give them.
    kIdExit = 10001,
    // Edit menu.
    kIdUndo = 10041,
    kIdRedo = 10054,
    // The toolkit's text controls answer wxID_COPY by themselves but not this number, so the
    // command does nothing until a handler is bound to it.
    kIdCopy = 10050,
    kIdCut = 10051,
    kIdPaste = 10089,
    kIdPasteSpecial = 10124,
    // Data menu.
    kIdSeriesMenu = 10064,
    kIdAppendSeries = 10056,
    kIdRemoveSeries = 10057,
    kIdChangeSeriesName = 10065,
    kIdChangeSeriesColor = 10066,
    kIdIsolateSeries = 10067,
    kIdRowsMenu = 10012,
    kIdAppendRow = 10058,
    kIdRemoveRow = 10059,
    kIdChangeRowName = 10061,
    kIdChangeRowColor = 10021,
    kIdImportFromFile = 10060,
    kIdPasteFromClipboard = 10010,
    // Options menu.
    kIdDisplayValueLabels = 10071,
    kIdSetAxesValues = 10129,
    kIdFormatValueAxis = 10020,
    kIdResizeChart = 10077,
    kIdChangeFont = 10063,
    // Publish menu.
    kIdPublishToFlash = 10090,
    kIdPublishToPdf = 10091,
    kIdPublishToImage = 10092,
    kIdPublishToPowerpoint = 10075,
    kIdPreview = 10070,
    kIdChartMessages = 10150,
    // Help menu.
    kIdHelpContents = 10047,
    kIdCheckForNewVersion = 10082,
    kIdOnlineSupport = 10072,
    kIdProductHome = 10081,
    kIdMakerHome = 10080,
    kIdAbout = 10048,

    // Data tab.
    kIdPasteButton = 10108,
    kIdImportButton = 10025,
    // A button has a number apart from the menu command of like name (10109 here, 10056 for
    // kIdAppendSeries), so a binding to one id does not catch the other, and each can be found or
    // disabled alone.
    kIdAppendSeriesButton = 10109,
    kIdRenameSeriesButton = 10110,
    kIdAppendRowButton = 10112,
    kIdRenameRowButton = 10113,
    // Series tab.
    kIdSeriesTypeList = 10016,
    kIdSubTypeChoice = 10017,
    kIdApplyStyleChoice = 10053,
    kIdViewChoice = 10015,
    kIdSeriesStyleList = 10049,
    kIdPaletteList = 10088,
    kIdValueLabelsChoice = 10052,
    // Axes tab.
    kIdAxesTypeList = 10019,
    kIdAxesStyleList = 10024,
    kIdAxesColorButton = 10045,
    kIdLegendChoice = 10031,
    kIdBackgroundChoice = 10032,
    kIdAxesChoice = 10026,
    kIdPrecisionChoice = 10033,
    kIdLabelAngleSlider = 10027,
    // Rich Media tab.
    kIdAnimationList = 10119,
    kIdSpeedSlider = 10038,
    kIdRecordButton = 10009,
    kIdOpenAudioButton = 10008,
    kIdRemoveAudioButton = 10011,
    kIdAudioPlayChoice = 10023,
    // Layout tab.
    kIdLayoutList = 10018,
    kIdPropertyTree = 10014,
    kIdPropertyColorButton = 10042,
    kIdPropertyText = 10133,
    kIdPropertyChoice = 10134,
    kIdPropertySetButton = 10135,
    kIdPropertyBrowseButton = 10136,
    kIdPropertyRemoveButton = 10137,
    kIdPropertyDescription = 10040,
    // Publish tab.
    kIdPublishFlashButton = 10028,
    kIdPublishPdfButton = 10029,
    kIdPublishImageButton = 10030,
    kIdPublishPptButton = 10039,

    // Timers.
    kIdAngleTimer = 9000,
    // Timer events carry the timer's id, so two timers that share an owner are told apart only by
    // these numbers.
    kIdSpeedTimer = 9001,
};

}  // namespace plotvane
