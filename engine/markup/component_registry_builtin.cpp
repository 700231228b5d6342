// The component registry built into the program: read when the registry file cannot be.
#include <string_view>

#include "engine/markup/component_registry.h"

namespace quenvar {

// ComponentRegistry::Load parses this text with the same ReadComponents as the files, so it has to
// follow their format: each component needs an id to be stored and a name to be found. Names may
// contain spaces and are matched whole, as in "Tab View". The order of the components sets their
// entry indexes, and the order of the parameters sets the index FindComponentParameter reports, so
// inserting an element in the middle shifts those after it. The version and type attributes are
// not read by the registry code.
std::string_view BuiltInComponentRegistry() {
    // The raw string ends only at a parenthesis followed by the word registry and a quote, so
    // quotes and parentheses inside need no C++ escapes. XML escapes are still needed, as in the
    // quoted OK of the MessageBox buttons. The XML declaration must stay directly after the
    // opening parenthesis, since XML allows nothing before it. In the injected scripts the data
    // set is published as __quenvarTmp before the script hands that array to setDataProvider, so
    // the two lines must keep their order. The names in braces are stored as they stand;
    // ReadComponentContent does not fill them in.
    static constexpr std::string_view kRegistry =
        R"registry(<?xml version="1.0" encoding="windows-1252"?>
<registry version="7">
<component name="PushButton" id="FPushButtonSymbol" version="1">
  <parameter type="STRING" name="Label" variable="label" defaultValue="Push Button"/>
  <parameter type="STRING" name="Click Handler" variable="clickHandler" defaultValue=""/>
</component>
<component name="CheckBox" id="FCheckBoxSymbol" version="1">
  <parameter type="STRING" name="Label" variable="label" defaultValue="Check Box"/>
  <parameter type="BOOLEAN" name="Initial Value" variable="initialValue" defaultValue="false"/>
  <parameter type="LIST" name="Label Placement" variable="labelPlacement" defaultValue="right"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="RadioButton" id="FRadioButtonSymbol" version="1">
  <parameter type="STRING" name="Label" variable="label" defaultValue="Radio Button"/>
  <parameter type="BOOLEAN" name="Initial State" variable="initialState" defaultValue="false"/>
  <parameter type="STRING" name="Group Name" variable="groupName" defaultValue="radioGroup"/>
  <parameter type="STRING" name="Data" variable="data" defaultValue=""/>
  <parameter type="LIST" name="Label Placement" variable="labelPlacement" defaultValue="right"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="ComboBox" id="FComboBoxSymbol" version="1">
  <parameter type="BOOLEAN" name="Editable" variable="editable" defaultValue="false"/>
  <parameter type="ARRAY" name="Labels" variable="labels" defaultValue="[]"/>
  <parameter type="ARRAY" name="Data" variable="data" defaultValue="[]"/>
  <parameter type="NUMBER" name="Row Count" variable="rowCount" defaultValue="8"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="ListBox" id="FListBoxSymbol" version="1">
  <parameter type="ARRAY" name="Labels" variable="labels" defaultValue="[]"/>
  <parameter type="ARRAY" name="Data" variable="data" defaultValue="[]"/>
  <parameter type="BOOLEAN" name="Select Multiple" variable="selectMultiple" defaultValue="false"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="ScrollBar" id="FScrollBarSymbol" version="1">
  <parameter type="STRING" name="Target TextField" variable="_targetInstanceName" defaultValue=""/>
  <parameter type="BOOLEAN" name="Horizontal" variable="horizontal" defaultValue="false"/>
</component>
<component name="ScrollPane" id="FScrollPaneSymbol" version="1">
  <parameter type="STRING" name="Scroll Content" variable="scrollContent" defaultValue=""/>
  <parameter type="LIST" name="Horizontal Scroll" variable="hScroll" defaultValue="auto"/>
  <parameter type="LIST" name="Vertical Scroll" variable="vScroll" defaultValue="auto"/>
  <parameter type="BOOLEAN" name="Drag Content" variable="DragContent" defaultValue="false"/>
</component>
<component name="ProgressBar" id="FProgressBarSymbol" version="1">
  <parameter type="STRING" name="Label" variable="label" defaultValue="Loading"/>
  <parameter type="NUMBER" name="Minimum" variable="minimum" defaultValue="0"/>
  <parameter type="NUMBER" name="Maximum" variable="maximum" defaultValue="100"/>
  <parameter type="COLOR" name="Bar Color" variable="barColor" defaultValue="#3366cc"/>
</component>
<component name="MessageBox" id="FMessageBoxSymbol" version="1">
  <parameter type="STRING" name="Title" variable="title_mb" defaultValue="Message"/>
  <parameter type="STRING" name="Message" variable="message_mb" defaultValue=""/>
  <parameter type="ARRAY" name="Buttons" variable="buttons_mb" defaultValue="[&quot;OK&quot;]"/>
  <parameter type="STRING" name="Close Handler" variable="closeHandler" defaultValue=""/>
</component>
<component name="IconButton" id="FIconButtonSymbol" version="1">
  <parameter type="STRING" name="Label" variable="label" defaultValue=""/>
  <parameter type="STRING" name="Icon" variable="icon" defaultValue=""/>
  <parameter type="STRING" name="Click Handler" variable="clickHandler" defaultValue=""/>
</component>
<component name="DraggablePane" id="FDraggablePaneSymbol" version="1">
  <parameter type="STRING" name="Pane Title" variable="paneTitle" defaultValue="Pane"/>
  <parameter type="STRING" name="Scroll Content" variable="scrollContent" defaultValue=""/>
  <parameter type="BOOLEAN" name="Resizable" variable="resizable" defaultValue="true"/>
</component>
<component name="SplitView" id="FSplitViewSymbol" version="1">
  <parameter type="STRING" name="Left Content" variable="leftContent" defaultValue=""/>
  <parameter type="STRING" name="Right Content" variable="rightContent" defaultValue=""/>
  <parameter type="NUMBER" name="Divider Position" variable="dividerPosition" defaultValue="50"/>
</component>
<component name="Tree" id="FTreeSymbol" version="1">
  <parameter type="OBJECT" name="Nodes" variable="nodes" defaultValue="{}"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="Ticker" id="FTickerSymbol" version="1">
  <parameter type="NUMBER" name="Speed" variable="speed" defaultValue="2"/>
  <parameter type="LIST" name="Orientation" variable="orientation" defaultValue="horizontal"/>
  <parameter type="COLOR" name="Background Color" variable="bgColor" defaultValue="#ffffff"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="Calendar" id="FCalendarSymbol" version="1">
  <parameter type="NUMBER" name="First Day" variable="firstDay" defaultValue="0"/>
  <parameter type="ARRAY" name="Month Names" variable="monthNames" defaultValue="[]"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="Tab View" id="FTabViewSymbol" version="1">
  <parameter type="ARRAY" name="Tab Labels" variable="tabLabels" defaultValue="[]"/>
  <parameter type="NUMBER" name="Selected Tab" variable="selectedTab" defaultValue="0"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="Accordion Pane" id="FAccordionPaneSymbol" version="1">
  <parameter type="ARRAY" name="Pane Titles" variable="paneTitles" defaultValue="[]"/>
  <parameter type="NUMBER" name="Open Pane" variable="openPane" defaultValue="0"/>
</component>
<component name="Slider" id="FSliderSymbol" version="1">
  <parameter type="NUMBER" name="Minimum" variable="minimum" defaultValue="0"/>
  <parameter type="NUMBER" name="Maximum" variable="maximum" defaultValue="100"/>
  <parameter type="NUMBER" name="Value" variable="value" defaultValue="0"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="Vertical Slider" id="FVerticalSliderSymbol" version="1">
  <parameter type="NUMBER" name="Minimum" variable="minimum" defaultValue="0"/>
  <parameter type="NUMBER" name="Maximum" variable="maximum" defaultValue="100"/>
  <parameter type="NUMBER" name="Value" variable="value" defaultValue="0"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="Horizontal Slider" id="FHorizontalSliderSymbol" version="1">
  <parameter type="NUMBER" name="Minimum" variable="minimum" defaultValue="0"/>
  <parameter type="NUMBER" name="Maximum" variable="maximum" defaultValue="100"/>
  <parameter type="NUMBER" name="Value" variable="value" defaultValue="0"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="TextField" id="FTextFieldSymbol" version="1">
  <parameter type="String" name="Text" variable="text" defaultValue=""/>
  <parameter type="BOOLEAN" name="Editable" variable="editable" defaultValue="true"/>
  <parameter type="FONT" name="Font" variable="font" defaultValue="_sans"/>
  <parameter type="NUMBER" name="Font Size" variable="fontSize" defaultValue="12"/>
</component>
<component name="DataGrid" id="FDataGridSymbol" version="1">
  <parameter type="ARRAY" name="Column Names" variable="columnNames" defaultValue="[]"/>
  <parameter type="NUMBER" name="Row Height" variable="rowHeight" defaultValue="20"/>
  <parameter type="COLOR" name="Header Color" variable="headerColor" defaultValue="#cccccc"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="BarChart" id="FBarChartSymbol" version="1">
  <parameter type="STRING" name="Chart Title" variable="chartTitle" defaultValue=""/>
  <parameter type="ARRAY" name="Labels" variable="labels" defaultValue="[]"/>
  <parameter type="ARRAY" name="Data" variable="data" defaultValue="[]"/>
  <parameter type="COLOR" name="Bar Color" variable="barColor" defaultValue="#3366cc"/>
  <parameter type="BOOLEAN" name="Show Values" variable="showValues" defaultValue="true"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="LineChart" id="FLineChartSymbol" version="1">
  <parameter type="STRING" name="Chart Title" variable="chartTitle" defaultValue=""/>
  <parameter type="ARRAY" name="Labels" variable="labels" defaultValue="[]"/>
  <parameter type="ARRAY" name="Data" variable="data" defaultValue="[]"/>
  <parameter type="COLOR" name="Line Color" variable="lineColor" defaultValue="#cc3333"/>
  <parameter type="NUMBER" name="Line Width" variable="lineWidth" defaultValue="2"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="PieChart" id="FPieChartSymbol" version="1">
  <parameter type="STRING" name="Chart Title" variable="chartTitle" defaultValue=""/>
  <parameter type="ARRAY" name="Labels" variable="labels" defaultValue="[]"/>
  <parameter type="ARRAY" name="Data" variable="data" defaultValue="[]"/>
  <parameter type="ARRAY" name="Colors" variable="colors" defaultValue="[0x3366cc,0xcc3333,0x33cc66,0xffcc00]"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
<component name="ColorPicker" id="FColorPickerSymbol" version="1">
  <parameter type="COLOR" name="Initial Color" variable="initialColor" defaultValue="#000000"/>
  <parameter type="STRING" name="Change Handler" variable="changeHandler" defaultValue=""/>
</component>
<component name="ColorBox" id="FColorBoxSymbol" version="1">
  <parameter type="COLOR" name="Color" variable="color" defaultValue="#ffffff"/>
  <parameter type="NUMBER" name="Border Width" variable="borderWidth" defaultValue="1"/>
</component>
<component name="Table" id="FTableSymbol" version="1">
  <parameter type="ARRAY" name="Columns" variable="columns" defaultValue="[]"/>
  <parameter type="NUMBER" name="Visible Rows" variable="visibleRows" defaultValue="10"/>
  <injectScript><![CDATA[<publishdataset dataset="{_dataset}" namedarray="__quenvarTmp"/>
<script>{_instance}.setDataProvider(__quenvarTmp);</script>]]></injectScript>
</component>
</registry>
)registry";
    // The view refers to a string literal, which lives as long as the program, so callers can keep
    // it without copying and must not free it.
    return kRegistry;
}

}  // namespace quenvar
