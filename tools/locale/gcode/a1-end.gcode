;===== end sequence: Bambu Lab A1 =====
M400 ; finish the last moves
G92 E0
G1 E-0.8 F1800 ; retract
G91 ; relative positions
G1 Z2 F600 ; lift off the print
G90 ; absolute positions
G1 X246 Y246 F12000 ; park the head away from the print
{if max_layer_z < 236}G1 Z{max_layer_z + 20} F600{else}G1 Z255 F600{endif} ; clearance above the print
M104 S0 ; nozzle heater off
M140 S0 ; bed heater off
M106 S0 ; part cooling fan off
M107 ; all fans off
M220 S100 ; speed factor back to 100 %
M221 S100 ; flow factor back to 100 %
M204 S[default_acceleration] ; default acceleration
M84 ; motors off
; end of the print
