// Generated: the English word texts, one per word id.

#include "foundation/word_lookup.h"

namespace varnexa {

namespace detail {

// The array position is the word id; the numbers in the trailing comments are not checked.
// Dropping "OK" at 3 would make id 3 read "Cancel" and shift every later text. More texts than
// kMsgWordCount fail to compile, but fewer leave null pointers at the end. Texts with %d or %s are
// printf-style formats whose placeholders must keep their count, order and type: 156 takes two
// integers, 297 one string, and 532 turns 50 into "Zoom to 50%" because %% prints one percent
// sign. Texts are not unique, as 388 and 670 are both "Enlarge Font", so a text cannot identify
// its id.
const char* const englishWords[kMsgWordCount] = {
    "Preview",  // 0 VXMSG_PREVIEW
    "Original",  // 1 VXMSG_SOURCE
    "Result",  // 2 VXMSG_RESULT
    "OK",  // 3 VXMSG_OK
    "Cancel",  // 4 VXMSG_CANCEL
    "Lock preview",  // 5 VXMSG_LOCKPREVIEW
    "Copy Result to Original",  // 6 VXMSG_COPYRESULTTOSOURCE
    "Contrast",  // 7 VXMSG_CONTRAST
    "Brightness",  // 8 VXMSG_BRIGHTNESS
    "Hue",  // 9 VXMSG_HUE
    "Saturation",  // 10 VXMSG_SATURATION
    "Value",  // 11 VXMSG_VALUE
    "Base color",  // 12 VXMSG_BASECOLOR
    "New color",  // 13 VXMSG_NEWCOLOR
    "Luminosity",  // 14 VXMSG_LUMINOSITY
    "Red",  // 15 VXMSG_RED
    "Green",  // 16 VXMSG_GREEN
    "Blue",  // 17 VXMSG_BLUE
    "Filter values",  // 18 VXMSG_FILTERVALUES
    "Presets",  // 19 VXMSG_PRESETS
    "Divisor",  // 20 VXMSG_DIVISOR
    "Load",  // 21 VXMSG_LOAD
    "Save",  // 22 VXMSG_SAVE
    "Equalization",  // 23 VXMSG_EQUALIZATION
    "Threshold",  // 24 VXMSG_THRESHOLD
    "Equalize",  // 25 VXMSG_EQUALIZE
    "Histogram",  // 26 VXMSG_HISTOGRAM
    "Gray",  // 27 VXMSG_GRAY
    "Light",  // 28 VXMSG_LIGHT
    "Left",  // 29 VXMSG_LEFT
    "Top",  // 30 VXMSG_TOP
    "Width",  // 31 VXMSG_WIDTH
    "Height",  // 32 VXMSG_HEIGHT
    "Color",  // 33 VXMSG_COLOR
    "Original image quantity",  // 34 VXMSG_SOURCEIMAGEQUANTITY
    "Lens",  // 35 VXMSG_LENS
    "Refraction",  // 36 VXMSG_REFRACTION
    "Parameter Preview",  // 37 VXMSG_PARAMETERSPREVIEW
    "Quality",  // 38 VXMSG_QUALITY
    "DCT method",  // 39 VXMSG_DCTMETHOD
    "Smoothing",  // 40 VXMSG_SMOOTHINGFACTOR
    "Gray Scale",  // 41 VXMSG_GRAYSCALE
    "Optimal Huffman",  // 42 VXMSG_OPTIMALHUFFMAN
    "Original size",  // 43 VXMSG_ORIGINALSIZE
    "Compressed size",  // 44 VXMSG_COMPRESSEDSIZE
    "Advanced",  // 45 VXMSG_ADVANCED
    "Progressive",  // 46 VXMSG_PROGRESSIVE
    "Compression",  // 47 VXMSG_COMPRESSION
    "Image index",  // 48 VXMSG_IMAGEINDEX
    "Photometric",  // 49 VXMSG_PHOTOMETRIC
    "Document Info",  // 50 VXMSG_SCANNDEDDOCUMENTINFO
    "Name",  // 51 VXMSG_NAME
    "Description",  // 52 VXMSG_DESCRIPTION
    "Page name",  // 53 VXMSG_PAGENAME
    "Page number",  // 54 VXMSG_PAGENUMBER
    "of",  // 55 VXMSG_OF
    "inch",  // 56 VXMSG_INCH
    "Colors",  // 57 VXMSG_COLORS
    "Transparent",  // 58 VXMSG_TRANSPARENT
    "Transparent color",  // 59 VXMSG_TRANSPARENTCOLOR
    "Interlaced",  // 60 VXMSG_INTERLACED
    "Background",  // 61 VXMSG_BACKGROUND
    "Horz. Position",  // 62 VXMSG_HORIZPOSITION
    "Vert. Position",  // 63 VXMSG_VERTPOSITION
    "Delay time",  // 64 VXMSG_DELAYTIME
    "Filter",  // 65 VXMSG_FILTER
    "Wave",  // 66 VXMSG_WAVE
    "Amplitude",  // 67 VXMSG_AMPLITUDE
    "Wave Length",  // 68 VXMSG_WAVELENGTH
    "Phase",  // 69 VXMSG_PHASE
    "Reflective",  // 70 VXMSG_REFLECTIVE
    "User Filter",  // 71 VXMSG_USERFILTER
    "Morphing Filter",  // 72 VXMSG_MORPHFILTER
    "Window Size",  // 73 VXMSG_WINDOWSIZE
    "Maximum",  // 74 VXMSG_MAXIMUM
    "Minimum",  // 75 VXMSG_MINIMUM
    "Opening",  // 76 VXMSG_OPENING
    "Closing",  // 77 VXMSG_CLOSING
    "Rotate",  // 78 VXMSG_ROTATE
    "Flip",  // 79 VXMSG_FLIP
    "Horizontal",  // 80 VXMsg_Horizontal
    "Vertical",  // 81 VXMsg_Vertical
    "Horz. Center",  // 82 VXMsg_HorzCenter
    "Vert. Center",  // 83 VXMsg_VertCenter
    "Click to set the gradient color",  // 84 VXMsg_ClickToSetTheGradientColor
    "Diagonal",  // 85 VXMsg_Diagonal
    "Diag. Center",  // 86 VXMsg_DiagCenter
    "Gradient",  // 87 VXMsg_Gradient
    "Frequency domain image",  // 88 VXMSG_FREQUENCYDOMAINIMAGE
    "Select region to clean",  // 89 VXMSG_SELECTTHEREGIONTOCLEAR
    "Clear",  // 90 VXMSG_CLEAR
    "Reset",  // 91 VXMSG_RESET
    "Animate",  // 92 VXMSG_ANIMATE
    "Load Filter",  // 93 VXMSG_LOADFILTER
    "Save Filter",  // 94 VXMSG_SAVEFILTER
    "Bump Map",  // 95 VXMSG_BUMPMAP
    "Print",  // 96 VXMSG_PRINT
    "Margins",  // 97 VXMSG_MARGINS
    "inches",  // 98 VXMSG_INCHES
    "Right",  // 99 VXMSG_RIGHT
    "Bottom",  // 100 VXMSG_BOTTOM
    "Position",  // 101 VXMSG_POSITION
    "Size",  // 102 VXMSG_SIZE
    "Normal",  // 103 VXMSG_NORMAL
    "Fit to page",  // 104 VXMSG_FITTOPAGE
    "Stretch to page",  // 105 VXMSG_STRETCHTOPAGE
    "Specified size",  // 106 VXMSG_SPECIFIEDSIZE
    "Gamma correction",  // 107 VXMSG_GAMMACORRECTION
    "Print Setup",  // 108 VXMSG_PRINTSETUP
    "Left Margin",  // 109 VXMSG_LEFTMARGIN
    "Top Margin",  // 110 VXMSG_TOPMARGIN
    "Right Margin",  // 111 VXMSG_RIGHTMARGIN
    "Bottom Margin",  // 112 VXMSG_BOTTOMMARGIN
    "Size and Location",  // 113 VXMSG_LOCATIONSIZE
    "Top Left",  // 114 VXMSG_TOPLEFT
    "Top Center",  // 115 VXMSG_TOPCENTER
    "Top Right",  // 116 VXMSG_TOPRIGHT
    "Center Left",  // 117 VXMSG_CENTERLEFT
    "Center",  // 118 VXMSG_CENTER
    "Center Right",  // 119 VXMSG_CENTERRIGHT
    "Bottom Left",  // 120 VXMSG_BOTTOMLEFT
    "Bottom Center",  // 121 VXMSG_BOTTOMCENTER
    "Bottom Right",  // 122 VXMSG_BOTTOMRIGHT
    "Close",  // 123 VXMSG_CLOSE
    "Apply",  // 124 VXMSG_APPLY
    "Measurement",  // 125 VXMSG_MEASUREUNITS
    "Units",  // 126 VXMSG_UNITS
    "Rate",  // 127 VXMSG_RATE
    "File",  // 128 VXMSG_FILE
    "Mem",  // 129 VXMSG_MEM
    "Automatically updates your preview with the changes you have selected",  // 130 VXMSG_LOCKPREVIEWHINT
    "Print All",  // 131 VXMSG_PRINTALL
    "Print Selected",  // 132 VXMSG_PRINTSELECTED
    "All Image Files",  // 133 VXMSG_ALLIMAGEFILES
    "All Video Files",  // 134 VXMSG_ALLVIDEOFILES
    "All Files",  // 135 VXMSG_ALLFILES
    "HSV",  // 136 VXMSG_HSV
    "HSL",  // 137 VXMSG_HSL
    "RGB",  // 138 VXMSG_RGB
    "FFT",  // 139 VXMSG_FFT
    "Sharpen",  // 140 VXMSG_SHARPEN
    "Channels",  // 141 VXMSG_CHANNELS
    "pixels",  // 142 VXMSG_PIXELS
    "frames",  // 143 VXMSG_FRAMES
    "bit",  // 144 VXMSG_BIT
    "byte",  // 145 VXMSG_BYTE
    "dpi",  // 146 VXMSG_DPI
    "KB",  // 147 VXMSG_KB
    "Fit",  // 148 VXMSG_FIT
    "Other",  // 149 VXMSG_OTHER
    "Columns",  // 150 VXMSG_COLUMNS
    "Rows",  // 151 VXMSG_ROWS
    "Style",  // 152 VXMSG_STYLE
    "Spacing",  // 153 VXMSG_SPACING
    "Select Acquire Device",  // 154 VXMSG_SELECTACQUIREDEVICE
    "Select an Acquisition Device",  // 155 VXMSG_SELECTANACQUISITIONDEVICE
    "Page %d of %d",  // 156 VXMSG_Page_X_of_X
    "%d pages",  // 157 VXMSG_X_Pages
    "Previous",  // 158 VXMSG_Previous
    "Next",  // 159 VXMSG_Next
    "Thumbnails",  // 160 VXMSG_THUMBNAILS
    "Levels",  // 161 VXMSG_LEVELS
    "Input Levels",  // 162 VXMSG_INPUTLEVELS
    "Output Levels",  // 163 VXMSG_OUTPUTLEVELS
    "None",  // 164 VXMsg_None
    "Add Inner Shadow",  // 165 VXMsg_ADDINNERSHADOW
    "Adjust Brightness/Contrast/Saturation",  // 166 VXMsg_ADJUSTBRIGHTNESSCONTRASTSATURATION
    "Adjust Gain Offset",  // 167 VXMsg_ADJUSTGAINOFFSET
    "Adjust Luminance/Saturation",  // 168 VXMsg_AdjustLuminanceSaturation
    "Adjust Temperature",  // 169 VXMsg_ADJUSTTEMPERATURE
    "Adjust Tint",  // 170 VXMsg_ADJUSTTINT
    "Automatic",  // 171 VXMsg_Automatic
    "Auto Sharpen",  // 172 VXMsg_AUTOSHARPEN
    "Blur",  // 173 VXMsg_BLUR
    "Alpha Fill",  // 174 VXMsg_AlphaFill
    "Flood Fill",  // 175 VXMsg_FloodFill
    "Cast Color Range",  // 176 VXMsg_CASTCOLORRANGE
    "Clear Selection",  // 177 VXMsg_CLEARSEL
    "Colorize",  // 178 VXMsg_COLORIZE
    "Convert Pixels",  // 179 VXMsg_CONVERTTO
    "Convert to 24bit",  // 180 VXMsg_CONVERTTO24BIT
    "Convert to Palette",  // 181 VXMsg_CONVERTTOPALETTE
    "Sepia",  // 182 VXMsg_CONVERTTOSEPIA
    "Convolve",  // 183 VXMsg_CONVOLVE
    "Decrypt",  // 184 VXMsg_DECRYPT
    "Deinterlace",  // 185 VXMsg_DEINTERLACE
    "Reorder Color Channels",  // 186 VXMsg_ReorderColorChannels
    "Edge Detection",  // 187 VXMsg_EDGEDETECT
    "Encrypt",  // 188 VXMsg_ENCRYPT
    "Feather Edges",  // 189 VXMsg_FEATHEREDGES
    "Fill",  // 190 VXMsg_FILL
    "Clear FFT Zone",  // 191 VXMsg_FTCLEARZONE
    "Auto-Equalization",  // 192 VXMsg_HISTAUTOEQUALIZE
    "Intensity",  // 193 VXMsg_INTENSITY
    "Adjust Histogram",  // 194 VXMsg_AdjustHistogram
    "Map Gray to Color",  // 195 VXMsg_MAPGRAYTOCOLOR
    "Match HSV Range",  // 196 VXMsg_MATCHHSVRANGE
    "Median Filter",  // 197 VXMsg_MEDIANFILTER
    "Merge with Mask",  // 198 VXMsg_MERGEWITHMASK
    "Merge",  // 199 VXMsg_MERGE
    "Monochrome",  // 200 VXMsg_Monochrome
    "Motion Blur",  // 201 VXMsg_MOTIONBLUR
    "Paint Mark",  // 202 VXMsg_PAINTMARK
    "Perspective Draw",  // 203 VXMsg_PERSPECTIVEDRAW
    "Convolution Filter",  // 204 VXMsg_ConvolutionFilter
    "Project Draw",  // 205 VXMsg_PROJECTDRAW
    "Radial Stretch",  // 206 VXMsg_RADIALSTRETCH
    "Randomize",  // 207 VXMsg_RANDOMIZE
    "Reflection",  // 208 VXMsg_REFLECTION
    "Remove Chroma-Key",  // 209 VXMsg_REMOVECHROMAKEY
    "Remove Isolated Pixels",  // 210 VXMsg_REMOVEISOLATEDPIXELS
    "Remove Noise",  // 211 VXMsg_REMOVENOISE
    "Resize Canvas to %dx%d",  // 212 VXMsg_RESIZECANVASXX
    "Round Image",  // 213 VXMsg_ROUNDIMAGE
    "Convert to %d colors",  // 214 VXMSG_ConvertToXColors
    "Shift Channel",  // 215 VXMsg_SHIFTCHANNEL
    "Tile Image",  // 216 VXMSG_TileImage
    "Unsharpen",  // 217 VXMsg_UNSHARPEN
    "Wallis Filter",  // 218 VXMsg_WALLISFILTER
    "White Balance",  // 219 VXMsg_WHITEBALANCE
    "Write Hidden Data",  // 220 VXMsg_WRITEHIDDENDATA
    "Adjust HSV",  // 221 VXMSG_AdjustHSV
    "Adjust HSL",  // 222 VXMSG_AdjustHSL
    "Adjust RGB",  // 223 VXMSG_AdjustRGB
    "Color Curve",  // 224 VXMsg_ColorCurve
    "Reset All",  // 225 VXMsg_ResetAll
    "All",  // 226 VXMsg_All
    "Resize",  // 227 VXMSG_RESIZE
    "Current",  // 228 VXMSG_CURRENT
    "New",  // 229 VXMSG_NEW
    "Scale",  // 230 VXMSG_SCALE
    "Maintain Aspect Ratio",  // 231 VXMSG_MAINTAINASPECTRATIO
    "Soft Shadow",  // 232 VXMsg_SoftShadow
    "Add Soft Shadow",  // 233 VXMsg_AddSoftShadow
    "Radius",  // 234 VXMsg_Radius
    "Offset",  // 235 VXMsg_Offset
    "All (Glow)",  // 236 VXMsg_All_Glow
    "Inner (Glow)",  // 237 VXMsg_Inner_Glow_B
    "Auto-Enhance",  // 238 VXMsg_AutoEnhance
    "Auto-Enhance Method",  // 239 VXMsg_AutoEnhanceMethod
    "General",  // 240 VXMsg_General
    "Tone Mapping",  // 241 VXMsg_ToneMapping
    "Slope",  // 242 VXMsg_Slope
    "Range",  // 243 VXMsg_Range
    "Gamma",  // 244 VXMsg_Gamma
    "Crop",  // 245 VXMSG_Crop
    "Crop Image",  // 246 VXMSG_CropImage
    "Edit Image",  // 247 VXMsg_EditImage
    "Linear",  // 248 VXMsg_Linear
    "Linear (Clipped)",  // 249 VXMsg_LinearClipped
    "Logarithmic",  // 250 VXMsg_Logarithmic
    "Resize Image",  // 251 VXMsg_ResizeImage
    "Convert to Gray",  // 252 VXMsg_ConvertToGray
    "Insert Text",  // 253 VXMsg_InsertText
    "Crop to Selection",  // 254 VXMsg_CropToSelection
    "Negative",  // 255 VXMsg_Negative
    "Remove Red-Eyes",  // 256 VXMsg_RemoveRedEyes
    "SNN Smoothing",  // 257 VXMsg_SymmetricNearestNeighbour
    "Pixelize",  // 258 VXMsg_Pixelize
    "Pencil Sketch",  // 259 VXMsg_PencilSketch
    "Cut",  // 260 VXMsg_Cut
    "Cut Selection",  // 261 VXMsg_CutSelection
    "Copy",  // 262 VXMsg_Copy
    "Paste",  // 263 VXMsg_Paste
    "Filename",  // 264 VXMsg_Filename
    "Folder",  // 265 VXMSG_Folder
    "Dimensions",  // 266 VXMSG_Dimensions
    "Type",  // 267 VXMSG_Type
    "Date Created",  // 268 VXMSG_DateCreated
    "Date Modified",  // 269 VXMSG_DateModified
    "Properties",  // 270 VXMsg_Properties
    "Caption",  // 271 VXMsg_Caption
    "Fill page",  // 272 VXMsg_FillPage
    "Poster",  // 273 VXMsg_MultiplePages
    "Pages Across",  // 274 VXMsg_PagesAcross
    "Pages Down",  // 275 VXMsg_PagesDown
    "Edit points of layer lines",  // 276 VXMsg_EditPointsOfLayerLines
    "Rotate Layers",  // 277 VXMsg_RotateLayers
    "Move Layers",  // 278 VXMsg_MoveLayers
    "Resize Layers",  // 279 VXMsg_ResizeLayers
    "Remove Layer",  // 280 VXMsg_RemoveLayer
    "Arrange Layers",  // 281 VXMsg_ArrangeLayers
    "Layer Properties",  // 282 VXMsg_SetLayerProperties
    "Convert to Image Layer",  // 283 VXMsg_ConvertToImageLayer
    "Convert to Polyline Layer",  // 284 VXMsg_ConvertToPolylineLayer
    "Merge Layers",  // 285 VXMsg_MergeLayers
    "Group Layers",  // 286 VXMsg_GroupLayers
    "Ungroup Layers",  // 287 VXMsg_UngroupLayers
    "Crop Background to Selection",  // 288 VXMsg_CropBackgroundToSelection
    "Edit Layer Text",  // 289 VXMsg_EditLayerText
    "Specify Text",  // 290 VXMsg_SpecifyText
    "Paint Brush",  // 291 VXMsg_PaintBrush
    "Eraser",  // 292 VXMsg_Eraser
    "Retouch",  // 293 VXMsg_Retouch
    "Clone Brush",  // 294 VXMsg_CloneBrushTool
    "Rotate and Crop",  // 295 VXMsg_ROTATEANDCROP
    "Select Image",  // 296 VXMsg_SelectImage
    "\"%s\" is not a valid folder",  // 297 VXMsg_XIsNotAValidFolder
    "Select a folder to open",  // 298 VXMsg_SelectAFolderToOpen
    "Add Image Layers",  // 299 VXMsg_AddImageLayers
    "Add Shape Layers",  // 300 VXMsg_AddShapeLayers
    "Add Line Layers",  // 301 VXMsg_AddLineLayers
    "Add Polyline Layers",  // 302 VXMsg_AddPolylineLayers
    "Add Angle Layers",  // 303 VXMsg_AddAngleLayers
    "Add Text Layers",  // 304 VXMsg_AddTextLayers
    "New Image Layer",  // 305 VXMsg_NewImageLayer
    "New Shape Layer",  // 306 VXMsg_NewShapeLayer
    "New Line Layer",  // 307 VXMsg_NewLineLayer
    "New Polyline Layer",  // 308 VXMsg_NewPolylineLayer
    "New Angle Layer",  // 309 VXMsg_NewAngleLayer
    "New Text Layer",  // 310 VXMsg_NewTextLayer
    "New Mask Layer",  // 311 VXMsg_NewMaskLayer
    "Measure a rectangular area",  // 312 VXMsg_MeasureARectangularArea
    "Measure the distance between two points",  // 313 VXMsg_MeasureTheDistanceBetweenTwoPoints
    "Measure Area",  // 314 VXMsg_MeasureArea
    "Measure Length",  // 315 VXMsg_MeasureLength
    "Flip Horizontal",  // 316 VXMsg_FlipHorizontal
    "Flip Vertical",  // 317 VXMsg_FlipVertical
    "Save Contact Sheets",  // 318 VXMsg_SaveContactSheets
    "Page %d",  // 319 VXMsg_PageX
    "Flat",  // 320 VXMsg_Flat
    "Base Filename",  // 321 VXMSG_BaseFilename
    "Heading",  // 322 VXMsg_Heading
    "Add Page No.",  // 323 VXMsg_AddPageNumber
    "Specify",  // 324 VXMsg_Specify
    "Border",  // 325 VXMsg_Border
    "Border Width",  // 326 VXMsg_BorderWidth
    "Set the width of the layer border",  // 327 VXMsg_SetTheWidthOfTheLayerBorder
    "Font",  // 328 VXMsg_Font
    "Font Size",  // 329 VXMsg_FontSize
    "Specify the Font Size",  // 330 VXMsg_SpecifyTheFontSize
    "Font Color",  // 331 VXMsg_FontColor
    "Blank",  // 332 VXMsg_Blank
    "Mask",  // 333 VXMsg_Mask
    "Zoom In",  // 334 VXMsg_ZoomIn
    "Zoom Out",  // 335 VXMsg_ZoomOut
    "Delete Selection",  // 336 VXMsg_DeleteSelection
    "Image",  // 337 VXMsg_Image
    "Edit",  // 338 VXMsg_Edit
    "View",  // 339 VXMsg_View
    "Sorting",  // 340 VXMsg_Sorting
    "Language",  // 341 VXMsg_Language
    "Interaction",  // 342 VXMsg_Interaction
    "Tools",  // 343 VXMsg_Tools
    "Help",  // 344 VXMsg_Help
    "Align Text Left",  // 345 VXMsg_AlignTextLeft
    "Align Text Right",  // 346 VXMsg_AlignTextRight
    "Center Text",  // 347 VXMsg_CenterText
    "Justify Text",  // 348 VXMsg_JustifyText
    "Select Font",  // 349 VXMsg_SelectFont
    "Bold",  // 350 VXMsg_Bold
    "Italic",  // 351 VXMsg_Italic
    "Underline",  // 352 VXMsg_Underline
    "Bullets",  // 353 VXMsg_Bullets
    "Numbering",  // 354 VXMsg_Numbering
    "Alignment",  // 355 VXMsg_Alignment
    "Find",  // 356 VXMsg_Find
    "Search for text in your document",  // 357 VXMsg_SearchForTextInYourDocument
    "Find Next",  // 358 VXMsg_FindNext
    "Find next instance of the text",  // 359 VXMsg_FindNextInstanceOfTheText
    "Replace",  // 360 VXMsg_Replace
    "Batch find and replace text in your document",  // 361 VXMsg_BatchFindAndReplaceTextInYourDocument
    "Browse for an image to insert into your document",  // 362 VXMsg_BrowseForAnImageToInsertIntoYourDocument
    "Insert Object",  // 363 VXMsg_InsertObject
    "Insert an object into your document",  // 364 VXMsg_InsertAnObjectIntoYourDocument
    "Paste Special",  // 365 VXMsg_PasteSpecial
    "Custom paste content from the clipboard",  // 366 VXMsg_CustomPasteContentFromTheClipboard
    "Load an image from file",  // 367 VXMsg_LoadAnImageFromFile
    "Shape",  // 368 VXMsg_Shape
    "Rotation",  // 369 VXMsg_Rotation
    "Lock Aspect Ratio",  // 370 VXMsg_LockAspectRatio
    "Select Color",  // 371 VXMsg_SelectColor
    "Brush Size",  // 372 VXMsg_BrushSize
    "Circle",  // 373 VXMsg_Circle
    "Rectangle",  // 374 VXMsg_Rectangle
    "Rounded Rect",  // 375 VXMsg_RoundRect
    "Brush Properties",  // 376 VXMsg_BrushProperties
    "Click to specify brush properties",  // 377 VXMsg_ClickToSpecifyBrushProperties
    "Load Brush",  // 378 VXMsg_LoadBrush
    "Lock",  // 379 VXMsg_Lock
    "Feathering",  // 380 VXMsg_Feathering
    "Transparency",  // 381 VXMsg_Transparency
    "Tolerance",  // 382 VXMsg_Tolerance
    "Eraser Opacity",  // 383 VXMsg_EraserOpacity
    "Smudge Pressure",  // 384 VXMsg_SmudgePressure
    "Blur Radius",  // 385 VXMsg_BlurRadius
    "Smooth Radius",  // 386 VXMsg_SmoothRadius
    "Block Size",  // 387 VXMsg_BlockSize
    "Enlarge Font",  // 388 VXMsg_IncreaseFontSize
    "Reduce Font",  // 389 VXMsg_DecreaseFontSize
    "Paste Plain",  // 390 VXMsg_PastePlain
    "Default",  // 391 VXMsg_Default
    "Create Folder",  // 392 VXMsg_CreateFolder
    "Name of new folder",  // 393 VXMsg_NameOfNewFolder
    "Acquire",  // 394 VXMsg_Acquire
    "Add from File",  // 395 VXMsg_AddFromFile
    "Add Layers",  // 396 VXMsg_AddLayers
    "New Layer",  // 397 VXMsg_NewLayer
    "Adjust Colors",  // 398 VXMsg_AdjustColors
    "Auto Equalize Colors",  // 399 VXMsg_AutoEqualizeColors
    "Auto-Rotate Display",  // 400 VXMsg_AutoRotateDisplay
    "Auto-Shrink",  // 401 VXMsg_AutoShrink
    "Auto-Stretch",  // 402 VXMsg_AutoStretch
    "Bring Forward",  // 403 VXMsg_BringForward
    "Bring to Front",  // 404 VXMsg_BringToFront
    "Circular Select",  // 405 VXMsg_CircularSelect
    "Copy Selection",  // 406 VXMsg_CopySelection
    "Crop Transparency",  // 407 VXMsg_CropTransparency
    "Delete",  // 408 VXMsg_Delete
    "Deselect All",  // 409 VXMsg_DeselectAll
    "Deselect",  // 410 VXMsg_Deselect
    "Invert Selection",  // 411 VXMsg_InvertSelection
    "First Frame",  // 412 VXMsg_FirstFrame
    "Fit Image to Height",  // 413 VXMsg_FitImageToHeight
    "Fit Image to Width",  // 414 VXMsg_FitImageToWidth
    "Fit Image",  // 415 VXMsg_FitImage
    "Image Effects",  // 416 VXMsg_ImageEffects
    "Image Save Properties",  // 417 VXMsg_ImageSaveProperties
    "Lasso Select",  // 418 VXMsg_LassoSelect
    "Last Frame",  // 419 VXMsg_LastFrame
    "Load File as Layer",  // 420 VXMsg_LoadFileAsLayer
    "Loop Playback",  // 421 VXMsg_LoopPlayback
    "Merge All Layers",  // 422 VXMsg_MergeAllLayers
    "Next Frame",  // 423 VXMsg_NextFrame
    "Paste as Layer",  // 424 VXMsg_PasteAsLayer
    "Polygon Select",  // 425 VXMsg_PolygonSelect
    "Previous Frame",  // 426 VXMsg_PreviousFrame
    "Print All Thumbnails",  // 427 VXMsg_PrintAllThumbnails
    "Print Preview",  // 428 VXMsg_PrintPreview
    "Print Thumbnails",  // 429 VXMsg_PrintThumbnails
    "Print to Page",  // 430 VXMsg_PrintToPage
    "Rectangular Select",  // 431 VXMsg_RectangularSelect
    "Redo",  // 432 VXMsg_Redo
    "Rotate 180°",  // 433 VXMsg_Rotate180
    "Rotate Left",  // 434 VXMsg_RotateLeft
    "Rotate Right",  // 435 VXMsg_RotateRight
    "Save as",  // 436 VXMsg_SaveAs
    "Save Properties",  // 437 VXMsg_SaveProperties
    "Scroll Image",  // 438 VXMsg_ScrollImage
    "Scroll to Cursor",  // 439 VXMsg_ScrollToCursor
    "Select Acquisition Source",  // 440 VXMsg_SelectAcquisitionSource
    "Select All",  // 441 VXMsg_SelectAll
    "Select by Color",  // 442 VXMsg_SelectByColor
    "Select",  // 443 VXMsg_Select
    "Send Backward",  // 444 VXMsg_SendBackward
    "Send to Back",  // 445 VXMsg_SendToBack
    "Single Frame Only",  // 446 VXMsg_SingleFrameOnly
    "Undo",  // 447 VXMsg_Undo
    "Zoom to Full Size",  // 448 VXMsg_ZoomToFullSize
    "Zoom to Selection",  // 449 VXMsg_ZoomToSelection
    "Clear all images",  // 450 VXMsg_ClearAllImages
    "Clear All",  // 451 VXMsg_ClearAll
    "Clear this image",  // 452 VXMsg_ClearThisImage
    "Clear your selection",  // 453 VXMsg_ClearYourSelection
    "Click the image and drag the mouse to scroll",  // 454 VXMsg_ClickTheImageAndDragTheMouseToScroll
    "Continuously loop the playback of a GIF or AVI file",  // 455 VXMsg_ContinuouslyLoopThePlaybackOfAGIFOrAVIFile
    "Copy image to the clipboard",  // 456 VXMsg_CopyImageToTheClipboard
    "Copy the current image or selection to the clipboard",  // 457 VXMsg_CopyCurrentImageOrSelectionToTheClipboard
    "Copy the image to the clipboard and remove it",  // 458 VXMsg_CopyTheImageToTheClipboardAndRemoveIt
    "Cut the current selection to the clipboard",  // 459 VXMsg_CutTheSelectionToTheClipboard
    "Copy the current selection to the clipboard",  // 460 VXMsg_CopyTheCurrentSelectionToTheClipboard
    "Display a preview of this image for printing",  // 461 VXMsg_DisplayAPreviewOfThisImageForPrinting
    "Display a preview of your printing",  // 462 VXMsg_DisplayAPreviewOfYourPrinting
    "Display large images at the window size",  // 463 VXMsg_DisplayLargeImagesAtTheWindowSize
    "Display only the active frame",  // 464 VXMsg_DisplayOnlyTheActiveFrame
    "Display small images at the window size",  // 465 VXMsg_DisplaySmallImagesAtTheWindowSize
    "Display the animation of a GIF or AVI file",  // 466 VXMsg_DisplayTheAnimationOfAGIFOrAVIFile
    "Display the first frame of this image",  // 467 VXMsg_DisplayTheFirstFrameOfThisImage
    "Display image at full size (100% zoom)",  // 468 VXMsg_DisplayTheImageAtFullSize
    "Display image at the height of the window",  // 469 VXMsg_DisplayTheImageAtTheHeightOfTheWindow
    "Display image at the size of the window",  // 470 VXMsg_DisplayTheImageAtTheSizeOfTheWindow
    "Display image at the width of the window",  // 471 VXMsg_DisplayTheImageAtTheWidthOfTheWindow
    "Display image larger",  // 472 VXMsg_DisplayTheImageLarger
    "Display image smaller",  // 473 VXMsg_DisplayTheImageSmaller
    "Display the last frame of this image",  // 474 VXMsg_DisplayTheLastFrameOfThisImage
    "Display the next frame of this image",  // 475 VXMsg_DisplayTheNextFrameOfThisImage
    "Display the prior frame of this image",  // 476 VXMsg_DisplayThePriorFrameOfThisImage
    "Edit points of a polyline (hold Ctrl to remove a point)",  // 477 VXMsg_EditPointsOfAPolyline
    "Equalizes the color histogram for the selected region",  // 478 VXMsg_EqualizesTheColorHistogramForTheSelectedRegion
    "Flip the image from left to right",  // 479 VXMsg_FlipTheImageFromLeftToRight
    "Flip the image from top to bottom",  // 480 VXMsg_FlipTheImageFromTopToBottom
    "Invert the colors of the image",  // 481 VXMsg_InvertTheColorsOfTheImage
    "Left-click the image to Zoom In. Right-click to Zoom Out",  // 482 VXMsg_LeftClickTheImageToZoomInRightClickToZoomOut
    "Merge all layers of the image into a single layer",  // 483 VXMsg_MergeAllLayersOfTheImageIntoASingleOne
    "Move the mouse to scroll the image",  // 484 VXMsg_MoveTheMouseToScrollTheImage
    "Move the selected layer backward",  // 485 VXMsg_MoveTheSelectedLayerBackward
    "Move the selected layer forward",  // 486 VXMsg_MoveTheSelectedLayerForward
    "Paste from the clipboard",  // 487 VXMsg_PasteFromTheClipboard
    "Paste the content of the clipboard as a new layer",  // 488 VXMsg_PasteTheContentOfTheClipboardAsANewLayer
    "Perform color enhancement functions on the image",  // 489 VXMsg_PerformColorEnhancementFunctionsOnTheImage
    "Perform an irregular selection of your image by clicking the mouse",  // 490 VXMsg_PerformAnIrregularSelectionOfYourImageByClickingTheMouse
    "Perform an irregular selection of your image by dragging the mouse",  // 491 VXMsg_PerformAnIrregularSelectionOfYourImageByDraggingTheMouse
    "Perform effects on the image",  // 492 VXMsg_PerformEffectsOnTheImage
    "Playback these frames in sequence",  // 493 VXMsg_PlaybackTheseFramesInSequence
    "Position the selected layer behind all others",  // 494 VXMsg_PositionTheSelectedLayerBehindAllOthers
    "Print all images of the grid as a sheet of thumbnails",  // 495 VXMsg_PrintAllImagesOfTheGridAsASheetOfThumbnails
    "Print the selected images as a sheet of thumbnails",  // 496 VXMsg_PrintTheSelectedImagesAsASheetOfThumbnails
    "Print this image at its original size",  // 497 VXMsg_PrintThisImageAtItsOriginalSize
    "Print this image to fit the page",  // 498 VXMsg_PrintThisImageToFitThePage
    "Prompt for an image file to load as a new layer",  // 499 VXMsg_PromptForAnImageFileToLoadAsANewLayer
    "Redo the last action that was undone",  // 500 VXMsg_RedoTheLastActionThatWasUndone
    "Reduce the colors of the image to grayscale",  // 501 VXMsg_ReduceTheColorsOfTheImageToGrayscale
    "Crop the image to the current selection",  // 502 VXMsg_CropTheImageToTheCurrentSelection
    "Remove the red-eye effect from the selection",  // 503 VXMsg_RemoveTheRedEyeEffectFromTheSelection
    "Remove the selected image",  // 504 VXMsg_RemoveTheSelectedImage
    "Remove the selected layers from the image",  // 505 VXMsg_RemoveTheSelectedLayersFromTheImage
    "Remove the transparent borders from the selected layers",  // 506 VXMsg_RemoveTheTransparentBordersFromTheSelectedLayers
    "Restart playback after it completes",  // 507 VXMsg_RestartPlaybackAfterItCompletes
    "Retrieve an image from a camera or scanner",  // 508 VXMsg_RetrieveAnImageFromACameraOrScanner
    "Retrieve images from a camera or scanner",  // 509 VXMsg_RetrieveImagesFromACameraOrScanner
    "Rotate the image 180° clockwise",  // 510 VXMsg_RotateTheImage180Clockwise
    "Rotate the image 90° clockwise",  // 511 VXMsg_RotateTheImage90Clockwise
    "Rotate the image 90° counter-clockwise",  // 512 VXMsg_RotateTheImage90CounterClockwise
    "Save changes to this image to file",  // 513 VXMsg_SaveChangesToThisImageToFile
    "Save this image to a new filename",  // 514 VXMsg_SaveThisImageToANewFilename
    "Select a circular area of your image",  // 515 VXMsg_SelectACircularAreaOfYourImage
    "Select areas of your image of a similar color",  // 516 VXMsg_SelectAPortionOfYourImageOfASimilarColor
    "Select a rectangular area of your image",  // 517 VXMsg_SelectARectangularAreaOfYourImage
    "Select all images in the grid",  // 518 VXMsg_SelectAllImagesInTheGrid
    "Select an area of the image to zoom into",  // 519 VXMsg_SelectAnAreaOfTheImageToZoomInto
    "Select the camera or scanner to acquire images from",  // 520 VXMsg_SelectTheCameraOrScannerToAcquireImagesFrom
    "Select the first frame",  // 521 VXMsg_SelectTheFirstFrame
    "Select the last frame",  // 522 VXMsg_SelectTheLastFrame
    "Select the next frame",  // 523 VXMsg_SelectTheNextFrame
    "Select the previous frame",  // 524 VXMsg_SelectThePreviousFrame
    "Specify advanced properties for all images",  // 525 VXMsg_SpecifyAdvancedPropertiesForAllImages
    "Specify advanced properties for this image",  // 526 VXMsg_SpecifyAdvancedPropertiesForThisImage
    "Undo the last action",  // 527 VXMsg_UndoTheLastAction
    "Undo the last edit",  // 528 VXMsg_UndoTheLastEdit
    "Use the mouse to move layers",  // 529 VXMsg_UseTheMouseToMoveLayers
    "Use the mouse to resize layers",  // 530 VXMsg_UseTheMouseToResizeLayers
    "Use the mouse to rotate layers",  // 531 VXMsg_UseTheMouseToRotateLayers
    "Zoom to %d%%",  // 532 VXMsg_ZoomToX
    "Zoom",  // 533 VXMsg_Zoom
    "Display image at %d%% zoom",  // 534 VXMsg_DisplayImageAtXZoom
    "Custom Rotate",  // 535 VXMsg_CustomRotate
    "Rotate the image by a custom angle",  // 536 VXMsg_RotateImageByACustomAngle
    "Specify a new size for the image",  // 537 VXMsg_SpecifyANewSizeForTheImage
    "Copy to Folder",  // 538 VXMsg_CopyFiles
    "Copy Files to Clipboard",  // 539 VXMsg_CopyFilesToClipboard
    "Copy the selected files to a new folder",  // 540 VXMsg_CopyTheSelectedFilesToANewFolder
    "Copy the selected files to the clipboard",  // 541 VXMsg_CopyTheSelectedFilesToTheClipboard
    "Cut Files to Clipboard",  // 542 VXMsg_CutFilesToClipboard
    "Cut the selected files to the clipboard",  // 543 VXMsg_CutTheSelectedFilesToTheClipboard
    "Delete Files",  // 544 VXMsg_DeleteFiles
    "Delete the selected files from the folder",  // 545 VXMsg_DeleteTheSelectedFilesFromTheFolder
    "Go Up",  // 546 VXMsg_GoUp
    "Move to Folder",  // 547 VXMsg_MoveFiles
    "Move the selected files to a new folder",  // 548 VXMsg_MoveTheSelectedFilesToANewFolder
    "Open File",  // 549 VXMsg_OpenFile
    "Open the parent of the current folder",  // 550 VXMsg_OpenTheParentOfTheCurrentFolder
    "Open the selected file in the default viewer",  // 551 VXMsg_OpenTheSelectedFileInTheDefaultViewer
    "Paste Files from Clipboard",  // 552 VXMsg_PasteFilesFromClipboard
    "Paste files from the clipboard to this folder",  // 553 VXMsg_PasteFilesFromTheClipboardToThisFolder
    "Refresh",  // 554 VXMsg_Refresh
    "Refresh the file listing",  // 555 VXMsg_RefreshTheFileListing
    "Where do you want to move these files?",  // 556 VXMsg_WhereDoYouWantToMoveTheseFiles
    "Where do you want to copy these files?",  // 557 VXMsg_WhereDoYouWantToCopyTheseFiles
    "Rename File",  // 558 VXMsg_RenameFile
    "Specify a new name for the selected file",  // 559 VXMsg_SpecifyANewNameForTheSelectedFile
    "Specify new name",  // 560 VXMsg_SpecifyNewName
    "Select Folder",  // 561 VXMsg_SelectFolder
    "Create a new folder at the current location",  // 562 VXMsg_CreateANewFolderAtTheCurrentLocation
    "Perform editing functions on the image",  // 563 VXMsg_PerformEditingFunctionsOnTheImage
    "Preview Effects",  // 564 VXMsg_PreviewEffects
    "Preview effects to edit and enhance the image",  // 565 VXMsg_PreviewEffectsToEditAndEnhanceTheImage
    "Thumbnail View",  // 566 VXMsg_ThumbnailView
    "Display large thumbnails",  // 567 VXMsg_DisplayLargeThumbnails
    "Detail View",  // 568 VXMsg_DetailView
    "Display file details",  // 569 VXMsg_DisplayFileDetails
    "Sort by %s",  // 570 VXMsg_SortByX
    "Ascending",  // 571 VXMsg_Ascending
    "Descending",  // 572 VXMsg_Descending
    "Sort Ascending",  // 573 VXMsg_SortAscending
    "Sort Descending",  // 574 VXMsg_SortDescending
    "Select all layers of the image",  // 575 VXMsg_SelectAllLayersOfTheImage
    "Deselect all layers of the image",  // 576 VXMsg_DeselectAllLayersOfTheImage
    "Add selected layers to a selection group",  // 577 VXMsg_AddSelectedLayersToASelectionGroup
    "Remove selected layers from selection group",  // 578 VXMsg_RemoveSelectedLayersFromSelectionGroup
    "Merge selected layers into a single layer",  // 579 VXMsg_MergeSelectedLayersIntoASingleLayer
    "Column View",  // 580 VXMsg_ColumnView
    "Display file columns view",  // 581 VXMsg_DisplayFileColumns
    "Large Thumbnail View",  // 582 VXMsg_LargeThumbnailView
    "Display thumbnails",  // 583 VXMsg_DisplayThumbnails
    "File List View",  // 584 VXMsg_FileListView
    "Display file list view",  // 585 VXMsg_DisplayFileList
    "Show %s Column",  // 586 VXMsg_ShowColumnX
    "Show Rulers",  // 587 VXMsg_ShowRulers
    "Show measurement rulers beside image",  // 588 VXMsg_ShowMeasurementRulersBesideImage
    "Pixels",  // 589 VXMsg_CapPixels
    "Show measurements in pixels",  // 590 VXMsg_ShowMeasurementsInPixels
    "Inches",  // 591 VXMsg_CapInches
    "Show measurements in inches",  // 592 VXMsg_ShowMeasurementsInInches
    "Millimeters",  // 593 VXMsg_Millimeters
    "Show measurements in millimeters",  // 594 VXMsg_ShowMeasurementsInMillimeters
    "Centimeters",  // 595 VXMsg_Centimeters
    "Show measurements in centimeters",  // 596 VXMsg_ShowMeasurementsInInCentimeters
    "Paste an image from the clipboard",  // 597 VXMsg_PasteAnImageFromTheClipboard
    "Include Subfolders",  // 598 VXMsg_IncludeSubFolders
    "Also display files found in subfolders of this folder",  // 599 VXMsg_AlsoDisplayFilesFoundInSubfoldersOfThisFolder
    "Enable Cropping",  // 600 VXMsg_EnableCropping
    "Enable cropping mode to select an area of the image to maintain",  // 601 VXMsg_EnableCroppingModeToSelectAnAreaOfTheImageToMaintain
    "Cancel Cropping",  // 602 VXMsg_CancelCropping
    "Clear the current crop selection",  // 603 VXMsg_ClearTheCurrentCropSelection
    "Click and drag to create an image layer",  // 604 VXMsg_ClickAndDragToCreateAnImageLayer
    "Click and drag to create a shape layer",  // 605 VXMsg_ClickAndDragToCreateAShapeLayer
    "Click and drag to create a line layer",  // 606 VXMsg_ClickAndDragToCreateALineLayer
    "Click and drag to create a polyline layer",  // 607 VXMsg_ClickAndDragToCreateAPolylineLayer
    "Click and drag to create an angle layer",  // 608 VXMsg_ClickAndDragToCreateAnAngleLayer
    "Click and drag to create a text layer",  // 609 VXMsg_ClickAndDragToCreateATextLayer
    "Align on Left",  // 610 VXMsg_AlignLeftEdges
    "Align on Right",  // 611 VXMsg_AlignRightEdges
    "Align Tops",  // 612 VXMsg_AlignTopEdges
    "Align Bottoms",  // 613 VXMsg_AlignBottomEdges
    "Align Horizontal Centers",  // 614 VXMsg_AlignHorizontalCenters
    "Align Vertical Centers",  // 615 VXMsg_AlignVerticalCenters
    "Match Widths",  // 616 VXMsg_MatchWidth
    "Match Heights",  // 617 VXMsg_MatchHeight
    " Align selected layers to the edge of the left-most layer",  // 618 VXMsg_AlignSelectedLayersToTheEdgeOfTheLeftmostLayer
    " Align selected layers to the edge of the right-most layer",  // 619 VXMsg_AlignSelectedLayersToTheEdgeOfTheRightmostLayer
    " Align selected layers to the edge of the top-most layer",  // 620 VXMsg_AlignSelectedLayersToTheEdgeOfTheTopmostLayer
    " Align selected layers to the edge of the bottom-most layer",  // 621 VXMsg_AlignSelectedLayersToTheEdgeOfTheBottommostLayer
    " Align selected layers to have the same horizontal center",  // 622 VXMsg_AlignSelectedLayersToHaveTheSameHorizontalCenter
    " Align selected layers to have the same vertical center",  // 623 VXMsg_AlignSelectedLayersToHaveTheSameVerticalCenter
    " Resize all selected layers to the width of the widest layer",  // 624 VXMsg_ResizeAllSelectedLayersToTheWidthOfTheWidestLayer
    " Resize all selected layers to the height of the tallest layer",  // 625 VXMsg_ResizeAllSelectedLayersToTheHeightOfTheTallestLayer
    "Crop the background image to match selected layers",  // 626 VXMsg_CropTheBackgroundImageToMatchSelectedLayers
    "Fast Preview",  // 627 VXMsg_FastPreview
    "Reduce preview quality to improve performance",  // 628 VXMsg_ReducePreviewQualityToImprovePerformance
    "Size to Fit",  // 629 VXMsg_SizeToFit
    "Display the current layer",  // 630 VXMsg_DisplayTheCurrentLayer
    "Browse for an image to load into the layer",  // 631 VXMsg_BrowseForAnImageToLoadIntoTheLayer
    "Rotate the layer counter-clockwise",  // 632 VXMsg_RotateTheLayerCounterClockwise
    "Rotate the layer clockwise",  // 633 VXMsg_RotateTheLayerClockwise
    "Convert the layer to an image",  // 634 VXMsg_ConvertTheLayerToAnImage
    "Show Label",  // 635 VXMsg_ShowLabel
    "Attach a text label to this line",  // 636 VXMsg_AttachATextLabelToThisLine
    "Edit the text of the selected layer",  // 637 VXMsg_EditTheTextOfTheSelectedLayer
    "Reset Rotation",  // 638 VXMsg_ResetRotation
    "Reset the rotation of the selected layer",  // 639 VXMsg_ResetTheRotationOfTheSelectedLayer
    "Paint onto the image",  // 640 VXMsg_PaintOntoTheImage
    "Spray Can",  // 641 VXMsg_SprayCan
    "Spray onto the image",  // 642 VXMsg_SprayOntoTheImage
    "Clone content from one area of the image to another",  // 643 VXMsg_CloneContentFromOneAreaOfTheImageToAnother
    "Drag to Rotate",  // 644 VXMsg_DragToRotate
    "Drag the image to freely rotate",  // 645 VXMsg_DragTheImageToFreelyRotate
    "Drag to Rotate and Crop",  // 646 VXMsg_DragToRotateAndCrop
    "Drag the image to freely rotate and crop",  // 647 VXMsg_DragTheImageToFreelyRotateAndCrop
    "Apply a sharpening filter to the image",  // 648 VXMsg_ApplyASharpeningFilterToTheImage
    "Automatically display images with the correct orientation",  // 649 VXMsg_AutomaticallyDisplayImagesWithTheCorrectOrientation
    "Bring the selected layer to the front of all others",  // 650 VXMsg_BringTheSelectedLayerToTheFrontOfAllOthers
    "Add an image to the grid from file",  // 651 VXMsg_AddAnImageToTheGridFromFile
    "Add a new layer to this image",  // 652 VXMsg_AddANewLayerToThisImage
    "Show Guidelines",  // 653 VXMsg_ShowGuidelines
    "Show guidelines over image to help editing",  // 654 VXMsg_ShowGuidelinesOverImage
    "Erase the image with the mouse",  // 655 VXMsg_UseTheMouseToEraseTheImage
    "Convert the selected layer to editable points",  // 656 VXMsg_ConvertTheLayerToEditablePoints
    "Measure Circular Area",  // 657 VXMsg_MeasureEllipse
    "Click and drag to measure a circular area",  // 658 VXMsg_MeasureACircularArea
    "Measure Angle",  // 659 VXMsg_MeasureAngle
    "Measure an angle by clicking three points",  // 660 VXMsg_MeasureAnAngleByClickingThreePoints
    "Scroll and Zoom",  // 661 VXMsg_ZoomAndScroll
    "Edit Layers",  // 662 VXMsg_EditLayers
    "Use the mouse to move, resize and rotate layers",  // 663 VXMsg_UseTheMouseToMoveResizeAndRotateLayers
    "Edit Layer Points",  // 664 VXMsg_EditLayerPoints
    "Click on a line to add a point. Ctrl-click to remove a point. Hold Alt to create a curve",  // 665 VXMsg_ClickOnALineToAddAPointCtrlClickToRemoveAPoint
    "Click and drag to draw a polyline layer",  // 666 VXMsg_ClickAndDragToDrawAPolylineLayer
    "Click multiple points to create a polyline layer",  // 667 VXMsg_ClickMultiplePointsToCreateAPolylineLayer
    "Click three points to create an angle layer",  // 668 VXMsg_ClickThreePointsToCreateAnAngleLayer
    "Draw a Polyline",  // 669 VXMsg_DrawAPolyline
    "Enlarge Font",  // 670 VXMsg_EnlargeFont
    "Enlarge the font size",  // 671 VXMsg_EnlargeTheFontSize
    "Reduce Font",  // 672 VXMsg_ReduceFont
    "Reduce the font size",  // 673 VXMsg_ReduceTheFontSize
    "Align text on left",  // 674 VXMsg_AlignTextOnLeft
    "Align text on Right",  // 675 VXMsg_AlignTextOnRight
    "Align text to center ",  // 676 VXMsg_AlignTextToCenter
    "Click to replace the color of an area with a new color",  // 677 VXMsg_ClickToReplaceTheColorOfAnAreaWithANewColor
    "Click to replace the color of an area with transparency",  // 678 VXMsg_ClickToReplaceTheColorOfAnAreaWithTransparency
    "Color Picker",  // 679 VXMsg_ColorPicker
    "Click the image to select a color",  // 680 VXMsg_ClickTheImageToSelectAColor
    "Crop Background",  // 681 VXMsg_CropBackgroundToLayers
    "Crop the background image to fit all layers",  // 682 VXMsg_CropTheBackgroundImageToMatchAllLayers
    "Set language to %s",  // 683 VXMsg_SetLanguageToX
    "Display the Color Selector",  // 684 VXMsg_DisplayTheColorSelector
    "Remove the Chroma-Key background from the image",  // 685 VXMsg_RemoveTheChromaKeyBackgroundFromTheImage
    "Save images of the grid as a sheet of thumbnails",  // 686 VXMsg_SaveImagesOfTheGridAsASheetOfThumbnails
    "Remove All",  // 687 VXMsg_RemoveAll
    "Merge to Background",  // 688 VXMsg_MergeToBackground
    "Merge the selected layer with the background image",  // 689 VXMsg_MergeTheSelectedLayerWithTheBackgroundImage
    "Automatically enhance the image colors",  // 690 VXMsg_AutomaticallyEnhanceTheImageColors
    "Display Thumbnail Text",  // 691 VXMsg_DisplayThumbnailText
    "Display text for thumbnails",  // 692 VXMsg_DisplayTextForThumbnails
    "Erase Background",  // 693 VXMsg_EraseBackground
    "Paint the background area of the image to erase it",  // 694 VXMsg_PaintTheBackgroundAreaOfTheImageToEraseIt
    "Smudge",  // 695 VXMsg_Smudge
    "Use mouse to smudge the image",  // 696 VXMsg_UseMouseToSmudgeTheImage
    "Use mouse to apply retouch effects to the image",  // 697 VXMsg_UseMouseToApplyRetouchEffectsToTheImage
    "Smooth",  // 698 VXMsg_Smooth
    "Use mouse to smooth the image",  // 699 VXMsg_UseMouseToSmoothTheImage
    "Use mouse to blur the image",  // 700 VXMsg_UseMouseToBlurTheImage
    "Use mouse to add motion blur the image",  // 701 VXMsg_UseMouseToAddMotionBlurTheImage
    "Use mouse to pixelize the image",  // 702 VXMsg_UseMouseToPixelizeTheImage
    "Use mouse to brighten the image",  // 703 VXMsg_UseMouseToBrightenTheImage
    "Inpaint",  // 704 VXMsg_Inpaint
    "Use mouse to fix blemishes in the image",  // 705 VXMsg_UseMouseToFixBlemishesInTheImage
    "Delete the selected area",  // 706 VXMsg_DeleteTheSelectedArea
    "Insert Angle",  // 707 VXMsg_InsertAngle
    "Insert Ellipse",  // 708 VXMsg_InsertEllipse
    "Insert Image",  // 709 VXMsg_InsertImage
    "Insert Label with Line",  // 710 VXMsg_InsertLabelWithLine
    "Insert Line",  // 711 VXMsg_InsertLine
    "Insert Memo",  // 712 VXMsg_InsertMemo
    "Insert Polyline",  // 713 VXMsg_InsertPolyline
    "Insert Rectangle",  // 714 VXMsg_InsertRectangle
    "Insert Ruler",  // 715 VXMsg_InsertRuler
    "Merge All to Background",  // 716 VXMsg_MergeAllToBackground
    "Unstamp",  // 717 VXMsg_Unstamp
    "Edit Polyline",  // 718 VXMsg_EditPolyline
    "Free-hand paint an open polygon",  // 719 VXMsg_FreeHandPaintAnOpenPolygon
    "Crop Image to Objects",  // 720 VXMsg_CropImageToObjects
    "Add a line object",  // 721 VXMsg_AddALineObject
    "Add a multi-line text object",  // 722 VXMsg_AddAMultiLineTextObject
    "Add a new label object with a line",  // 723 VXMsg_AddANewLabelObjectWithALine
    "Add a ruler object",  // 724 VXMsg_AddARulerObject
    "Add a text object",  // 725 VXMsg_AddATextObject
    "Add an angle measurement object (requires three clicks)",  // 726 VXMsg_AddAnAngleMeasurementObject
    "Add an elliptical object",  // 727 VXMsg_AddAnEllipticalObject
    "Add an image object",  // 728 VXMsg_AddAnImageObject
    "Add a rectangular object",  // 729 VXMsg_AddAnRectangularObject
    "Bring the selected object to the front of all other objects",  // 730 VXMsg_BringTheSelectedObjectToTheFrontOfAllOtherObjects
    "Copy the selected object to the clipboard",  // 731 VXMsg_CopyTheSelectedObjectToTheClipboard
    "Match the size of the background image to all of the objects it contains",  // 732 VXMsg_MatchTheSizeOfTheBackgroundImageToAllOfTheObjectsItContains
    "Merge all objects with the background layer",  // 733 VXMsg_MergeAllObjectsWithTheBackgroundLayer
    "Move the selected object to the clipboard",  // 734 VXMsg_MoveTheSelectedObjectToTheClipboard
    "Paste object from the clipboard",  // 735 VXMsg_PasteObjectFromTheClipboard
    "Position the selected object behind all other objects",  // 736 VXMsg_PositionTheSelectedObjectBehindAllOtherObjects
    "Remove all objects from the image",  // 737 VXMsg_RemoveAllObjectsFromTheImage
    "Remove the selected object from the image",  // 738 VXMsg_RemoveTheSelectedObjectFromTheImage
    "Rotate the selected object 180° clockwise",  // 739 VXMsg_RotateTheSelectedObject180Clockwise
    "Rotate the selected object 90° clockwise",  // 740 VXMsg_RotateTheSelectedObject90Clockwise
    "Rotate the selected object 90° counter-clockwise",  // 741 VXMsg_RotateTheSelectedObject90CounterClockwise
    "Select all objects of image",  // 742 VXMsg_SelectAllObjectsOfImage
    "Select or resize an object (hold Alt to maintain the aspect ratio)",  // 743 VXMsg_SelectOrResizeAnObject
    "Single-clicking will not insert a new object",  // 744 VXMsg_SingleClickingWillNotInsertANewObject
    "Measure Distance",  // 745 VXMsg_MeasureDistance
    "Above",  // 746 VXMsg_Above
    "At End",  // 747 VXMsg_AtEnd
    "At Start",  // 748 VXMsg_AtStart
    "Above (Auto)",  // 749 VXMsg_AutoAbove
    "Below (Auto)",  // 750 VXMsg_AutoBelow
    "Auto-Size",  // 751 VXMsg_AutoSize
    "Below",  // 752 VXMsg_Below
    "Click to set the border color",  // 753 VXMsg_ClickToSetTheBorderColor
    "Click to set the fill color",  // 754 VXMsg_ClickToSetTheFillColor
    "Hide",  // 755 VXMsg_Hide
    "Layer",  // 756 VXMsg_Layer
    "Use as Mask",  // 757 VXMsg_UseAsMask
    "Remove Mask",  // 758 VXMsg_RemoveMask
    "Use layer to mask content of the layer below",  // 759 VXMsg_UseLayerToMaskContentOfLayerBelow
    "Layout",  // 760 VXMsg_Layout
    "Line",  // 761 VXMsg_Line
    "Opacity",  // 762 VXMsg_Opacity
    "Operation",  // 763 VXMsg_Operation
    "Points",  // 764 VXMsg_Points
    "Polyline",  // 765 VXMsg_Polyline
    "Polyline Closed",  // 766 VXMsg_PolylineClosed
    "Read-Only",  // 767 VXMsg_ReadOnly
    "Update",  // 768 VXMsg_Update
    "Word Wrap",  // 769 VXMsg_Wordwrap
    "Ruler Mode",  // 770 VXMsg_RulerMode
    "End Shapes",  // 771 VXMsg_EndShapes
    "Line Label",  // 772 VXMsg_LineLabel
    "Background Layer",  // 773 VXMsg_BackgroundLayer
    "Allow multi-line text",  // 774 VXMsg_AllowMultilineText
    "Caption displays length/area of layer",  // 775 VXMsg_CaptionDisplaysLengthAreaOfLayer
    "Soften the edges of the layer with transparent feathering",  // 776 VXMsg_SoftenTheEdgesOfTheLayerWithTransparentFeathering
    "Automatically size the layer to fit the content",  // 777 VXMsg_AutomaticallySizeTheLayerToFitTheContent
    "Set the rotation of the layer",  // 778 VXMsg_SetTheRotationOfTheLayer
    "Text",  // 779 VXMsg_Text
    "Select the shape of the the layer",  // 780 VXMsg_SelectTheShapeOfTheLayer
    "Display the Layer Properties dialog",  // 781 VXMsg_DisplayTheLayerPropertiesDialog
    "Visible",  // 782 VXMsg_Visible
    "Reset Size",  // 783 VXMsg_ResetSize
    "Prevent resizing from affecting the aspect ratio of the selected layer",  // 784 VXMsg_PreventResizingFromAffectingTheAspectRatioOfTheSelectedLayer
    "Prevent movement of the selected layer",  // 785 VXMsg_PreventMovementOfTheSelectedLayer
    "Restore the original aspect ratio of the selected layer",  // 786 VXMsg_RestoreTheOriginalAspectRatioOfTheSelectedLayer
    "Resize the layer to match its content",  // 787 VXMsg_ResizeTheLayerToMatchItsContent
    "Add a soft shadow to the layer",  // 788 VXMsg_AddASoftShadowToTheSelectedLayer
    "Crop to Background",  // 789 VXMsg_CropLayerToBackground
    "Hide any part of the selected layer outside the background",  // 790 VXMsg_HideAnyPartOfTheSelectedLayerLyingOutsideTheBackground
    "Lock Position",  // 791 VXMsg_LockPosition
    "Join the first and last points of the polyline to create a polygon",  // 792 VXMsg_JoinTheFirstAndLastPointsOfThePolylineToCreateAPolygon
    "Restore the original size of the selected layer",  // 793 VXMsg_RestoreTheOriginalSizeOfTheSelectedLayer
    "Select new font for layer text",  // 794 VXMsg_SelectANewFontForLayer
    "Restore Aspect Ratio",  // 795 VXMsg_RestoreAspectRatio
    "Layer %d",  // 796 VXMsg_LayerX
    "Inverted",  // 797 VXMsg_Inverted
    "Arrow",  // 798 VXMsg_Arrow
    "Diamond",  // 799 VXMsg_Diamond
    "Reverse Arrow",  // 800 VXMsg_ReverseArrow
    "Bar",  // 801 VXMsg_Bar
    "Dot",  // 802 VXMsg_Dot
    "Angle",  // 803 VXMsg_Angle
    "Invert Angle",  // 804 VXMsg_InvertAngle
    "Start Angle",  // 805 VXMsg_StartAngle
    "Increase Angle",  // 806 VXMsg_IncreaseAngle
    "Decrease Angle",  // 807 VXMsg_DecreaseAngle
    "Line Start Shape",  // 808 VXMsg_LineStartShape
    "Line End Shape",  // 809 VXMsg_LineEndShape
    "Rename layer",  // 810 VXMsg_RenameLayer
    "Specify display name for the layer",  // 811 VXMsg_SpecifyDisplayNameForLayer
    "Show this layer",  // 812 VXMsg_ShowThisLayer
    "Thickness",  // 813 VXMsg_BorderThickness
    "Specify width of the border",  // 814 VXMsg_SpecifyWidthOfBorder
    "Add a colored border",  // 815 VXMsg_AddAColoredBorder
    "Fill layer with a color",  // 816 VXMsg_FillWithColor
    "Opacity of color fill",  // 817 VXMsg_OpacityOfColorFill
    "Opacity of layer",  // 818 VXMsg_OpacityOfLayer
    "Apply a blending operation",  // 819 VXMsg_ApplyABlendingOperation
    "Customize the shape",  // 820 VXMsg_CustomizeTheShape
    "Specify the starting shape of the line",  // 821 VXMsg_SpecifyTheStartingShapeForTheLine
    "Specify the ending shape of the line",  // 822 VXMsg_SpecifyTheEndingShapeForTheLine
    "Prevent editing of the text",  // 823 VXMsg_PreventEditingOfTheText
    "Specify the angle of the start line",  // 824 VXMsg_SpecifyTheAngleOfTheStartLine
    "Specify the sweep between the start and end line",  // 825 VXMsg_SpecifyTheSweepBetweenTheStartAndEndLine
    "Reverse the direction of the angle",  // 826 VXMsg_ReverseTheDirectionOfTheAngle
    "Curve",  // 827 VXMsg_Curve
    "Use a mask to hide area of the current layer",  // 828 VXMsg_UseAMaskToHidePartsOfTheCurrentLayer
    "Smooth Line",  // 829 VXMsg_SmoothLine
    "Smooth edges of this Polyline",  // 830 VXMsg_SmoothEdgesOfThisPolyline
    "Enable Text Formatting",  // 831 VXMsg_EnableTextFormatting
    "Allow formatting to be applied to layer text",  // 832 VXMsg_AllowRichTextFormattingToBeAppliedToLayer
    "Remove Formatting",  // 833 VXMsg_RemoveFormatting
    "Remove formatting from layer text",  // 834 VXMsg_RemoveRichTextFormattingFromLayer
    "Outer Glow",  // 835 VXMsg_Outer_Glow
    "Add an outer glow effect to the layer",  // 836 VXMsg_AddOuterGlowToTheSelectedLayer
    "Inner Glow",  // 837 VXMsg_Inner_Glow
    "Add an inner glow effect to the layer",  // 838 VXMsg_AddInnerGlowToTheSelectedLayer
    "Effects",  // 839 VXMsg_Effects
    "Specify size of the effect",  // 840 VXMsg_SpecifySizeOfTheEffect
    "Specify color of the effect",  // 841 VXMsg_SpecifyColorOfTheEffect
    "Increase Curve",  // 842 VXMsg_IncreaseCurve
    "Decrease Curve",  // 843 VXMsg_DecreaseCurve
    "Adjust the curvature of the line",  // 844 VXMsg_AdjustTheCurvatureOfTheLine
};

}  // namespace detail

}  // namespace varnexa
