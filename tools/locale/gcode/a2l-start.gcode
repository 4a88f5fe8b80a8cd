;===== start sequence: Bambu Lab A2L (bed 330 x 320, height 325) =====
; Values in square brackets and braces are filled in by the slicing service.
;===== set-up =====
G90 ; absolute positions
M83 ; relative extrusion
M220 S100 ; speed factor 100 %
M221 S100 ; flow factor 100 %
M106 S0 ; part cooling fan off; the first layer prints without it
M204 S[initial_layer_acceleration] ; first-layer acceleration
;===== heating =====
M140 S[bed_temperature_initial_layer_single] ; bed to first-layer temperature
M104 S140 ; nozzle warm, below oozing temperature, while homing and levelling
;===== homing =====
G28 ; home all axes
G1 Z10 F1200 ; lift clear of the bed
;===== bed levelling =====
M190 S[bed_temperature_initial_layer_single] ; wait for the bed before levelling
{if bed_leveling}G29 ; measure the bed surface{endif}
;===== nozzle heating =====
G1 X20 Y2 F12000 ; start of the purge line, front left
G1 Z5 F1200
M104 S[nozzle_temperature_initial_layer] ; nozzle to first-layer temperature for {filament_type[initial_extruder]}
M109 S[nozzle_temperature_initial_layer] ; and wait for it
;===== purge line =====
M400 ; finish the moves before extruding
G92 E0 ; reset the extruder
G1 Z0.3 F600
G1 X170 E12 F1500 ; first stroke
G1 Y2.5 F3000
G1 X20 E12 F1500 ; second stroke, back beside the first
G92 E0
G1 E-0.8 F1800 ; retract before travelling to the print
G1 Z1 F600 ; lift before the first layer
;===== first layer =====
G92 E0
; start of the print
